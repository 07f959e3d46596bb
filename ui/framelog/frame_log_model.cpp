// SPDX-License-Identifier: Apache-2.0
#include "ui/framelog/frame_log_model.h"

#include <QFontDatabase>

#include "wire/frame.h"

namespace ui::framelog {

namespace {
const char* const kHeaders[] = {"ms", "dir", "bytes", "meaning"};
}

FrameLogModel::FrameLogModel(QObject* parent, std::size_t capacity)
    : QAbstractTableModel(parent), rows_(capacity), start_(exchange::Clock::now()) {
  fixedFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(kFlushMs);
  connect(&flushTimer_, &QTimer::timeout, this, &FrameLogModel::Flush);
}

void FrameLogModel::OnFrame(const exchange::TapEvent& e) {
  bool first = false;
  {
    const std::lock_guard lock(mutex_);
    follower_.Follow(e);
    // The identification is what "Connect reader" sends: times count from it.
    if (e.kind == dissect::Kind::Command && e.bytes.size() > wire::kAccessPosition &&
        follower_.lastCode() == wire::kCodeReaderInfo &&
        follower_.lastAccess() == wire::kAccessFetch)
      start_ = e.at;
    if (paused_) return;
    dissect::FrameRow row =
        follower_.Row(e, std::chrono::duration<double, std::milli>(e.at - start_).count());
    first = pending_.empty();
    // A window thread that is held up must not let the backlog grow
    // past what the table would keep anyway.
    if (pending_.size() >= rows_.capacity()) pending_.pop_front();
    pending_.push_back(std::move(row));
  }
  // One queued wake-up per batch; the window thread starts the timer.
  if (first) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!flushTimer_.isActive()) flushTimer_.start();
        },
        Qt::QueuedConnection);
  }
}

void FrameLogModel::Flush() {
  std::deque<dissect::FrameRow> batch;
  {
    const std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  if (batch.empty()) return;
  const std::size_t capacity = rows_.capacity();
  if (batch.size() >= capacity) {
    beginResetModel();
    rows_.clear();
    for (std::size_t i = batch.size() - capacity; i < batch.size(); ++i)
      rows_.push_back(std::move(batch[i]));
    endResetModel();
    return;
  }
  const std::size_t overflow =
      rows_.size() + batch.size() > capacity ? rows_.size() + batch.size() - capacity : 0;
  if (overflow > 0) {
    beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
    rows_.pop_front(overflow);
    endRemoveRows();
  }
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
  for (auto& row : batch) rows_.push_back(std::move(row));
  endInsertRows();
}

void FrameLogModel::SetPaused(bool paused) {
  const std::lock_guard lock(mutex_);
  paused_ = paused;
}

bool FrameLogModel::Paused() const {
  const std::lock_guard lock(mutex_);
  return paused_;
}

void FrameLogModel::SetRevealSecrets(bool reveal) {
  if (reveal == reveal_) return;
  reveal_ = reveal;
  if (rows_.size() > 0)
    emit dataChanged(index(0, kBytes), index(rowCount() - 1, kMeaning), {Qt::DisplayRole});
}

void FrameLogModel::Clear() {
  {
    const std::lock_guard lock(mutex_);
    pending_.clear();
  }
  beginResetModel();
  rows_.clear();
  endResetModel();
}

QString FrameLogModel::CellText(const dissect::FrameRow& row, int column) const {
  switch (column) {
    case kTime: return QString::fromStdString(dissect::TimeText(row));
    case kDirection: return QString::fromStdString(dissect::DirectionText(row));
    case kBytes: return QString::fromStdString(dissect::HexText(row, reveal_));
    case kMeaning: return QString::fromStdString(dissect::FrameMeaning(row, reveal_));
  }
  return {};
}

QString FrameLogModel::RowsText(const std::vector<int>& rows) const {
  QString text;
  for (int r : rows) {
    if (r < 0 || r >= rowCount()) continue;
    QStringList cells;
    for (int c = 0; c < kColumnCount; ++c) cells << CellText(Row(r), c);
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

std::string FrameLogModel::TraceText() const {
  std::string text;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    text += dissect::TraceText(rows_[i], reveal_) + '\n';
  return text;
}

int FrameLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FrameLogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FrameLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const dissect::FrameRow& row = Row(index.row());
  switch (role) {
    case Qt::DisplayRole: return CellText(row, index.column());
    case Qt::ToolTipRole:
      return index.column() == kMeaning || index.column() == kBytes ? CellText(row, index.column())
                                                                    : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == kTime ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::FontRole: return index.column() == kBytes ? QVariant(fixedFont_) : QVariant();
  }
  return {};
}

QVariant FrameLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeaders[section])
                                                : QVariant();
}

}  // namespace ui::framelog
