#include "ui/exchange.h"

#include <QApplication>

#include "link/serial.h"

namespace {
// Restores the cursor on every way out of the exchange.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

bool RunExchange(const CommandFrame& frame, ReplyRule rule) {
  if (!SerialPort) return false;
  WaitCursor cursor;
  return SerialPort->SendAndWait(frame.data(), frame.count, rule);
}

const std::uint8_t* ReplyBytes() { return SerialPort->RxBuffer; }
