#include "ui/exchange.h"

#include <QApplication>

#include "link/serial.h"

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace {
ExchangeHook exchangeHook;
}

void SetExchangeHookForTesting(ExchangeHook hook) { exchangeHook = std::move(hook); }

exchange::Result RunExchange(const CommandFrame& frame) {
  if (exchangeHook) exchangeHook(frame);
  if (!SerialPort) return {};  // outcome: port closed
  WaitCursor cursor;
  return SerialPort->Exchange(frame.data(), frame.count);
}
