// SPDX-License-Identifier: Apache-2.0
#include "reader/outcome.h"

#include "wire/reply_fields.h"

namespace reader {

std::string_view FailureName(Failure failure) {
  // The exchange's own failures keep the link's words for them.
  switch (failure) {
    case Failure::None: return "ok";
    case Failure::NoReply: return exchange::OutcomeName(exchange::Outcome::NoReply);
    case Failure::PortClosed: return exchange::OutcomeName(exchange::Outcome::PortClosed);
    case Failure::PortLost: return exchange::OutcomeName(exchange::Outcome::PortLost);
    case Failure::NotWritten: return exchange::OutcomeName(exchange::Outcome::NotWritten);
    case Failure::Refused: return "refused";
    case Failure::Incomplete: return "incomplete reply";
  }
  // Reached only by a value outside the enumeration; without a default label the compiler can warn
  // when a new Failure has no case.
  return "?";
}

// The order of the tests decides the answer. The exchange's own failures come first, so the reply
// is examined only when there is one. Status comes before length, so a short reply with a failure
// status is Refused, not Incomplete.
Failure FailureOf(const exchange::Result& result, ReplyCheck check) {
  switch (result.outcome) {
    case exchange::Outcome::Reply: break;
    case exchange::Outcome::NoReply: return Failure::NoReply;
    case exchange::Outcome::PortClosed: return Failure::PortClosed;
    case exchange::Outcome::PortLost: return Failure::PortLost;
    case exchange::Outcome::NotWritten: return Failure::NotWritten;
  }
  if (check.status && !wire::ReplySucceeded(result.reply)) return Failure::Refused;
  // The default lastPosition of -1 skips the length test.
  if (check.lastPosition >= 0 && !wire::ReplyReaches(result.reply, check.lastPosition))
    return Failure::Incomplete;
  return Failure::None;
}

}  // namespace reader
