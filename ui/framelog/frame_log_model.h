// SPDX-License-Identifier: Apache-2.0
#pragma once
// The frame log's rows: a frame tap that any thread may call, and a table
// model the window thread reads. The tap only copies each frame into a
// pending list under a lock; the window thread takes the pending rows in
// batches (one flush per kFlushMs), never one view update per frame. The
// rows live in a bounded ring, so a day of Poll costs fixed memory.
#include <QAbstractTableModel>
#include <QFont>
#include <QTimer>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "dissect/frame_meaning.h"
#include "link/exchange.h"
#include "ui/widgets/bounded_ring.h"

namespace ui::framelog {

class FrameLogModel : public QAbstractTableModel, public exchange::Tap {
  Q_OBJECT

 public:
  static constexpr std::size_t kCapacity = 100000;
  static constexpr int kFlushMs = 40;
  enum Column { kTime, kDirection, kBytes, kMeaning, kColumnCount };

  explicit FrameLogModel(QObject* parent = nullptr, std::size_t capacity = kCapacity);

  // The frame tap: copies the event, on whatever thread runs the exchange.
  void OnFrame(const exchange::TapEvent& event) override;

  // Window thread: takes the pending rows into the table now (the timer
  // does this kFlushMs after the first pending row).
  void Flush();
  // While paused, frames are not recorded.
  void SetPaused(bool paused);
  bool Paused() const;
  // Password bytes shown as they are; off unless asked for.
  void SetRevealSecrets(bool reveal);
  bool RevealSecrets() const { return reveal_; }
  void Clear();

  const dissect::FrameRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // The rows' columns separated by tabs, one line per row (for the clipboard).
  QString RowsText(const std::vector<int>& rows) const;
  // Every row in the shared trace line format, one line per frame.
  std::string TraceText() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QString CellText(const dissect::FrameRow& row, int column) const;

  widgets::BoundedRing<dissect::FrameRow> rows_;
  bool reveal_ = false;
  QFont fixedFont_;  // the bytes column
  QTimer flushTimer_;

  // Shared with the tap's thread.
  mutable std::mutex mutex_;
  std::deque<dissect::FrameRow> pending_;
  bool paused_ = false;
  exchange::Clock::time_point start_;  // the connect (the last identify command)
  dissect::FrameFollower follower_;    // what each reply answers
};

}  // namespace ui::framelog
