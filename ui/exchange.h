#pragma once
#include <functional>

#include "wire/command_frame.h"
#include "wire/reply_assembler.h"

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
// waits for the whole reply, with the wait cursor shown meanwhile since the
// window cannot react for up to about 3 s. True when a reply arrived; it
// then lies in SerialPort->RxBuffer (see ReplyBytes()).
bool RunExchange(const CommandFrame& frame, ReplyRule rule = ReplyRule::LengthByte);

// The receive buffer of the last exchange (1024 bytes, position 0 = 0xCC).
const std::uint8_t* ReplyBytes();

// Test seam: called with the frame at the start of every exchange, before
// anything is sent (nullptr: none). Lets tests count the exchanges the window
// starts, or make one throw.
using ExchangeHook = std::function<void(const CommandFrame&)>;
void SetExchangeHookForTesting(ExchangeHook hook);
