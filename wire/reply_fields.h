// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>

#include "wire/frame.h"
#include "wire/reply_view.h"

namespace wire {

// The status byte is 0x00 (any other value is a failure).
bool ReplySucceeded(ReplyView reply);

// The reply's length byte covers every position up to lastPosition. A
// shorter reply reads zeros there: data that never arrived and must not be
// shown.
bool ReplyReaches(ReplyView reply, int lastPosition);

}  // namespace wire
