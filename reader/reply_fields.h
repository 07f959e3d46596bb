#pragma once
#include <cstdint>

// Fields every reply frame carries, counted from its 0xCC header: the status
// byte at 4, the data length at 5 and the data from 6.
constexpr int kReplyStatusPosition = 4;
constexpr int kReplyLengthPosition = 5;
constexpr int kReplyDataPosition = 6;

// The status byte is 0x00 (any other value is a failure).
bool ReplySucceeded(const std::uint8_t* reply);

// The reply's length byte covers every position up to lastPosition. A
// shorter reply leaves zeros from the cleared buffer there: data that never
// arrived and must not be shown.
bool ReplyReaches(const std::uint8_t* reply, int lastPosition);
