#include "ui/exchange.h"

#include <QApplication>

#include "link/serial.h"

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace {
ExchangeHook exchangeHook;
}

void SetExchangeHookForTesting(ExchangeHook hook) { exchangeHook = std::move(hook); }

bool RunExchange(const CommandFrame& frame, ReplyRule rule) {
  if (exchangeHook) exchangeHook(frame);
  if (!SerialPort) return false;
  WaitCursor cursor;
  return SerialPort->SendAndWait(frame.data(), frame.count, rule);
}

const std::uint8_t* ReplyBytes() { return SerialPort->RxBuffer; }
