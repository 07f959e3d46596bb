#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>

class QListWidget;

// Appends lines to a list widget in batches: an appended line waits (at
// most one batch interval, or until Flush) and goes in with the others at
// once, so a fast Poll lays out and paints the list once per batch instead
// of once per read. Lines keep their order.
class BatchedList : public QObject {
 public:
  BatchedList(QListWidget* list, std::chrono::milliseconds interval);

  void Append(const QString& line);
  // Appends the waiting lines now.
  void Flush();
  // Flushes when the last flush is at least one batch interval ago. Called
  // right after a read, the list's layout and paint then come while the
  // window is idle anyway, instead of at some later moment when a read may
  // be due.
  void FlushIfDue();
  // Empties the list, waiting lines included.
  void Clear();
  int Waiting() const { return static_cast<int>(waiting_.size()); }

 private:
  QListWidget* const list_;
  QStringList waiting_;
  QTimer timer_;  // flushes what waits when no read comes to do it
  QElapsedTimer sinceFlush_;
};
