// SPDX-License-Identifier: Apache-2.0
#pragma once
// The window's account of how an exchange ended, with the cause when it
// brought no sound reply: for the status line and the connect's detail line.
#include <QString>

#include "link/exchange.h"
#include "port/port.h"

namespace ui::window {

// "reply in 45 ms", "no reply after 2000 ms", "incomplete reply (20 of 41
// bytes) after 300 ms", "bytes arrived but no valid reply after 300 ms: CC
// 01 …", "reply in 45 ms — no tag in the field (reader status 01)", "reply
// in 45 ms — checksum does not add up; reply taken as it is".
QString ExchangeNote(const exchange::Result& result);

// The line under "Connecting fail!" for an identification that did not
// come back: the device gone, nothing, too little, or bytes that made no
// reply. Through a device server (network) silence points at the server's
// serial side rather than at a cable.
QString IdentifyFailureDetail(const exchange::Result& result, bool network = false);

// The line under "Connecting fail!" for a port that did not open, as the
// port layer describes it; the window names its own controls where the
// port layer would name a URL.
QString OpenFailureDetail(const port::OpenError& error);

// The line under an operation's fixed failure text ("Fail to read!", "Fail
// to set!", ...): the reader's refusal, a reply too short for what it
// should carry, or why no reply came (within replyLimitMs).
QString FailureDetail(const exchange::Result& result, int replyLimitMs);

}  // namespace ui::window
