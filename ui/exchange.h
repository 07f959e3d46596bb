#pragma once
#include <functional>

#include "link/exchange.h"
#include "wire/command_frame.h"

// Shows the wait cursor for its lifetime (restored on every way out), for
// the times the window thread is held and the window cannot react.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs one exchange on the program's link (SerialPort): sends the frame and
// waits for the whole reply (by the reply layout of the frame's command),
// with the wait cursor shown meanwhile since the window cannot react for up
// to about 3 s. The handlers turn the result into their operation's outcome
// with the reader's decoders; its reply bytes stay valid until the next
// exchange.
exchange::Result RunExchange(const CommandFrame& frame);

// Test seam: called with the frame at the start of every exchange, before
// anything is sent (nullptr: none). Lets tests count the exchanges the window
// starts, or make one throw.
using ExchangeHook = std::function<void(const CommandFrame&)>;
void SetExchangeHookForTesting(ExchangeHook hook);
