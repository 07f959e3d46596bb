// SPDX-License-Identifier: Apache-2.0
#include "ui/widgets/batched_list.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QScrollBar>

namespace ui::widgets {

BatchedList::BatchedList(QListWidget* list, std::chrono::milliseconds interval, int maxLines)
    : QObject(list), list_(list), maxLines_(std::max(1, maxLines)) {
  timer_.setSingleShot(true);
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &BatchedList::Flush);
  sinceFlush_.start();
  QScrollBar* bar = list_->verticalScrollBar();
  // Whatever moved the view (wheel, keys, the bar, a shorter list), it
  // follows the newest line when it ends up at the end.
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { followNewest_ = value >= bar->maximum(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) { FollowRange(maximum); });
}

QString BatchedList::DroppedNote() const {
  return QStringLiteral("… older lines dropped: the list keeps the newest %1").arg(maxLines_);
}

void BatchedList::Append(const QString& line) {
  waiting_.append(line);
  if (!timer_.isActive()) timer_.start();
}

void BatchedList::FlushSoonIfDue() {
  if (flushQueued_ || sinceFlush_.elapsed() < timer_.interval()) return;
  flushQueued_ = true;
  QMetaObject::invokeMethod(this, &BatchedList::Flush, Qt::QueuedConnection);
}

void BatchedList::Flush() {
  flushQueued_ = false;
  timer_.stop();
  sinceFlush_.restart();
  if (waiting_.isEmpty()) return;
  if (waiting_.size() > maxLines_) waiting_.remove(0, waiting_.size() - maxLines_);
  const qsizetype listed = list_->count() - (noted_ ? 1 : 0);
  const qsizetype excess = listed + waiting_.size() - maxLines_;
  if (excess > 0) DropOldest(excess);
  list_->addItems(waiting_);
  waiting_.clear();
}

void BatchedList::DropOldest(qsizetype count) {
  QScrollBar* bar = list_->verticalScrollBar();
  const bool follow = followNewest_;
  const int value = bar->value();
  // The note goes and comes back as the first line: rows taken from the
  // front of the list cost nothing, from behind the note every row moves.
  const int shift = static_cast<int>(count) - (noted_ ? 0 : 1);
  list_->model()->removeRows(0, static_cast<int>(count) + (noted_ ? 1 : 0));
  list_->insertItem(0, DroppedNote());
  noted_ = true;
  // The lines the operator looks at moved up by the lines that went:
  // move the view with them.
  if (!follow && shift != 0) {
    const int step = list_->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                         ? 1
                         : list_->sizeHintForRow(0);
    bar->setValue(std::max(0, value - shift * std::max(1, step)));
    followNewest_ = false;
  }
}

void BatchedList::FollowRange(int maximum) {
  if (followNewest_) list_->verticalScrollBar()->setValue(maximum);
}

void BatchedList::Clear() {
  timer_.stop();
  waiting_.clear();
  noted_ = false;
  list_->clear();
  followNewest_ = true;
}

}  // namespace ui::widgets
