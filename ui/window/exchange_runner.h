// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "link/exchange.h"
#include "wire/command_frame.h"

class QEventLoop;
class QObject;

class TSerial;

namespace ui::window {

// Shows the wait cursor for its lifetime (restored on every way out).
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The window's exchanger: runs one exchange at a time on the window's link
// and keeps the window alive meanwhile. The window owns one; its reader
// session (reader::Session) runs every operation through it.
//
// The exchange itself runs on one long-lived exchange thread. The window
// thread waits for it in Exchange: a reply that comes back within a few
// milliseconds is simply waited for; a longer wait runs the window's event
// loop, so the window keeps painting and timers keep firing, but every
// keyboard and mouse event is held back (no handler can re-enter through
// input) and delivered, in the order it came, once the wait is over; a
// button pressed again and again meanwhile is pressed once. The wait
// cursor shows once the wait has lasted 100 ms. Ticks and queued calls
// that arrive meanwhile must not start a second exchange: they check
// Running(). A nested call returns at once with Outcome::PortClosed and
// sends nothing.
//
// Threads: because the exchange runs on the exchange thread, the link's
// frame taps (exchange::Tap) are called on that thread, not the window's.
// A tap that feeds a view must hand its rows over to the window thread.
// Add and remove taps only while no exchange runs (Running() false).
class ExchangeRunner : public exchange::Exchanger {
 public:
  explicit ExchangeRunner(TSerial& link);
  ~ExchangeRunner() override;
  ExchangeRunner(const ExchangeRunner&) = delete;
  ExchangeRunner& operator=(const ExchangeRunner&) = delete;

  // Sends the frame and waits for the whole reply (by the reply layout of
  // the frame's command); its reply bytes stay valid until the next one.
  exchange::Result Exchange(const CommandFrame& frame) override;

  // True while Exchange (or PauseWithInputBlocked) waits.
  bool Running() const { return waiting_; }

  // Waits the given time as Exchange waits for a reply: painting goes on,
  // input is held for later, and Running() is true meanwhile.
  void PauseWithInputBlocked(std::chrono::milliseconds pause);

  // Runs fn on context's thread once no exchange runs: queued at once when
  // none does, else queued when the running one ends, so it runs after the
  // handler that waited has returned. Either way it is queued ahead of the
  // paints and layouts already waiting, yet the event loop gets control in
  // between (input, timers, a caller waiting for a condition). Dropped when
  // context is gone by then. Used for what must not happen under a waiting
  // handler (closing the window) and for Poll's read owed after a long one.
  void WhenNoExchange(QObject* context, std::function<void()> fn);

  // Runs fn now when no exchange runs; otherwise as WhenNoExchange, and
  // once however often it is asked for with the same key meanwhile. For the
  // buttons' handlers: a click that still comes during a wait (a mnemonic
  // clicks 100 ms after its key) then counts once, after the wait.
  void WhenNoExchangeOnce(QObject* context, const void* key, std::function<void()> fn);

  // Test seam: called with the frame at the start of every exchange, before
  // anything is sent (nullptr: none). Lets tests count the exchanges the
  // window starts, or make one throw.
  using Hook = std::function<void(const CommandFrame&)>;
  void SetHookForTesting(Hook hook) { hook_ = std::move(hook); }

 private:
  class Held;            // input and calls held back during a wait
  class WaitingScope;    // marks a wait; its end releases what was held
  class InputHolder;     // holds back input while it lives
  class ExchangeThread;  // the thread the exchanges run on

  template <typename Done>
  void RunInputBlockedLoop(QEventLoop& loop, Done done,
                           std::chrono::steady_clock::time_point start);

  TSerial& link_;
  Hook hook_;
  bool waiting_ = false;  // window thread only
  std::unique_ptr<Held> held_;
  std::unique_ptr<ExchangeThread> thread_;
};

}  // namespace ui::window
