// SPDX-License-Identifier: Apache-2.0
#include "ui/window/background_open.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <thread>

namespace ui::window {

// Shared by the window and the opening thread. The receiver is cleared
// under the lock when the attempt is dropped, so the thread never posts to
// a receiver that may be gone.
struct BackgroundOpen::Attempt {
  std::mutex mutex;
  QObject* receiver = nullptr;
  Done done;
};

BackgroundOpen::BackgroundOpen(QObject* receiver) : receiver_(receiver) {}

BackgroundOpen::~BackgroundOpen() { Cancel(); }

void BackgroundOpen::Start(const std::string& name, int baud, Done done) {
  Cancel();
  auto attempt = std::make_shared<Attempt>();
  attempt->receiver = receiver_;
  // The receiver is alive and this object too when the result arrives:
  // both clear the attempt's receiver before they go.
  attempt->done = [this, done = std::move(done)](std::unique_ptr<port::Port> port,
                                                 const port::OpenError& error) {
    current_.reset();
    done(std::move(port), error);
  };
  current_ = attempt;
  // Detached: a cancelled attempt finishes (or fails) by itself, within the
  // connect limit, and nobody waits for it.
  std::thread([attempt, name, baud] {
    port::OpenError error;
    std::unique_ptr<port::Port> opened = port::Open(name, baud, &error);
    std::lock_guard lk(attempt->mutex);
    if (!attempt->receiver) return;  // dropped: the port closes here
    // The port travels in a shared pointer: a queued call's functor is copied.
    auto handed = std::make_shared<std::unique_ptr<port::Port>>(std::move(opened));
    QMetaObject::invokeMethod(
        attempt->receiver,
        [attempt, handed, error] {
          Done done;
          {
            std::lock_guard inner(attempt->mutex);
            if (!attempt->receiver) return;  // cancelled after the post
            attempt->receiver = nullptr;
            done = std::move(attempt->done);
          }
          done(std::move(*handed), error);
        },
        Qt::QueuedConnection);
  }).detach();
}

void BackgroundOpen::Cancel() {
  if (!current_) return;
  {
    std::lock_guard lk(current_->mutex);
    current_->receiver = nullptr;
    current_->done = nullptr;
  }
  current_.reset();
}

}  // namespace ui::window
