/*
 * Tests a raw reply's status byte and how far its announced data reaches.
 */
#include "reader/reply_fields.h"

bool ReplySucceeded(const std::uint8_t* reply) { return reply[kReplyStatusPosition] == 0x00; }

// A length of 4 fills positions 6 to 9; a length of 0 ends at 5, before the data.
bool ReplyReaches(const std::uint8_t* reply, int lastPosition) {
  return kReplyDataPosition + reply[kReplyLengthPosition] - 1 >= lastPosition;
}
