// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>

class QListWidget;

namespace ui::widgets {

// Appends lines to a list widget in batches: an appended line waits (at
// most one batch interval, or until Flush) and goes in with the others at
// once, so a fast Poll lays out and paints the list once per batch instead
// of once per read. Lines keep their order.
//
// The list keeps the newest maxLines lines: older ones go, and a first
// line (added once) says so, so a shift of Poll keeps memory flat. While
// the view shows the end it follows the newest line; once the operator
// scrolls away it stays on the lines the operator looks at.
class BatchedList : public QObject {
 public:
  BatchedList(QListWidget* list, std::chrono::milliseconds interval, int maxLines);

  void Append(const QString& line);
  // Appends the waiting lines now.
  void Flush();
  // Flushes when the last flush is at least one batch interval ago: not
  // here and now but from the event loop, so that a read owed meanwhile
  // sends its command first and the list is laid out while it travels.
  void FlushSoonIfDue();
  // Empties the list, waiting lines included.
  void Clear();
  int Waiting() const { return static_cast<int>(waiting_.size()); }
  int MaxLines() const { return maxLines_; }
  // The first line once older lines were dropped.
  QString DroppedNote() const;

 private:
  void DropOldest(qsizetype count);
  void FollowRange(int maximum);

  QListWidget* const list_;
  const int maxLines_;
  QStringList waiting_;
  QTimer timer_;  // flushes what waits when no read comes to do it
  QElapsedTimer sinceFlush_;
  bool flushQueued_ = false;
  bool noted_ = false;        // the dropped-lines note is the first line
  bool followNewest_ = true;  // the view showed the end when last scrolled
};

}  // namespace ui::widgets
