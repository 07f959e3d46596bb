// SPDX-License-Identifier: Apache-2.0
#include "wire/reply_fields.h"

namespace wire {

bool ReplySucceeded(ReplyView reply) { return reply.At(kStatusPosition) == kStatusOk; }

bool ReplyReaches(ReplyView reply, int lastPosition) {
  // A length of 0 puts the last covered position just before the data, so data positions fail.
  return kReplyDataPosition + reply.At(kReplyLengthPosition) - 1 >= lastPosition;
}

}  // namespace wire
