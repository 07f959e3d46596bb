#include "wire/reply_fields.h"

namespace wire {

bool ReplySucceeded(const std::uint8_t* reply) { return reply[kStatusPosition] == kStatusOk; }

bool ReplyReaches(const std::uint8_t* reply, int lastPosition) {
  return kReplyDataPosition + reply[kReplyLengthPosition] - 1 >= lastPosition;
}

}  // namespace wire
