// SPDX-License-Identifier: Apache-2.0
#pragma once
// The window's account of how an exchange ended, with the cause when it
// brought no sound reply: for the status line and the connect's detail line.
#include <QString>

#include "link/exchange.h"

namespace ui::window {

// "reply in 45 ms", "no reply after 2000 ms", "incomplete reply (20 of 41
// bytes) after 300 ms", "bytes arrived but no valid reply after 300 ms: CC
// 01 …", "reply in 45 ms — no tag in the field (reader status 01)", "reply
// in 45 ms — checksum does not add up; reply taken as it is".
QString ExchangeNote(const exchange::Result& result);

// The line under "Connecting fail!" for an identification that did not
// come back: the device gone, nothing, too little, or bytes that made no
// reply.
QString IdentifyFailureDetail(const exchange::Result& result);

}  // namespace ui::window
