/*
 * Collects lines and adds them to the list widget together, driven by a single-shot timer or by
 * the caller.
 */
#include "ui/batched_list.h"

#include <QListWidget>

BatchedList::BatchedList(QListWidget* list, std::chrono::milliseconds interval)
    : QObject(list), list_(list) {
  timer_.setSingleShot(true);
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &BatchedList::Flush);
  sinceFlush_.start();
}

void BatchedList::Append(const QString& line) {
  waiting_.append(line);
  // A running timer is not restarted, or a steady stream of lines would keep postponing the flush.
  if (!timer_.isActive()) timer_.start();
}

void BatchedList::FlushIfDue() {
  if (sinceFlush_.elapsed() >= timer_.interval()) Flush();
}

void BatchedList::Flush() {
  timer_.stop();
  sinceFlush_.restart();
  if (waiting_.isEmpty()) return;
  list_->addItems(waiting_);
  waiting_.clear();
}

void BatchedList::Clear() {
  timer_.stop();
  waiting_.clear();
  list_->clear();
}
