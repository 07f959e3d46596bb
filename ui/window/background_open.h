// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "port/port.h"

class QObject;

namespace ui::window {

// Opens a port on a thread of its own, so a network connect (name look-up,
// connect, RFC 2217 set-up: up to the connect limit) never stops the window.
// The result comes back on the receiver's thread as a queued call. Cancel(),
// or destroying the BackgroundOpen, drops it: the attempt then ends on its
// own thread and closes what it opened there, and nothing reaches the window.
class BackgroundOpen {
 public:
  // The port (null on failure) and why it failed.
  using Done = std::function<void(std::unique_ptr<port::Port>, const port::OpenError&)>;

  explicit BackgroundOpen(QObject* receiver);
  ~BackgroundOpen();
  BackgroundOpen(const BackgroundOpen&) = delete;
  BackgroundOpen& operator=(const BackgroundOpen&) = delete;

  // Starts opening name; done runs on the receiver's thread unless the
  // attempt is cancelled first. An attempt still running is cancelled.
  void Start(const std::string& name, int baud, Done done);
  void Cancel();
  bool Running() const { return static_cast<bool>(current_); }

 private:
  struct Attempt;
  std::shared_ptr<Attempt> current_;
  QObject* receiver_;
};

}  // namespace ui::window
