#pragma once
#include <cstdint>

#include "wire/frame.h"

namespace wire {

// The status byte is 0x00 (any other value is a failure).
bool ReplySucceeded(const std::uint8_t* reply);

// The reply's length byte covers every position up to lastPosition. A
// shorter reply leaves zeros from the cleared buffer there: data that never
// arrived and must not be shown.
bool ReplyReaches(const std::uint8_t* reply, int lastPosition);

}  // namespace wire
