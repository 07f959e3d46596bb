#include "reader/outcome.h"

#include "wire/reply_fields.h"

namespace reader {

std::string_view FailureName(Failure failure) {
  switch (failure) {
    case Failure::None: return "ok";
    case Failure::NoReply: return "no reply";
    case Failure::PortClosed: return "port closed";
    case Failure::PortLost: return "port lost";
    case Failure::NotWritten: return "not written";
    case Failure::Refused: return "refused";
    case Failure::Incomplete: return "incomplete reply";
  }
  return "?";
}

Failure FailureOf(const exchange::Result& result, ReplyCheck check) {
  switch (result.outcome) {
    case exchange::Outcome::Reply: break;
    case exchange::Outcome::NoReply: return Failure::NoReply;
    case exchange::Outcome::PortClosed: return Failure::PortClosed;
    case exchange::Outcome::PortLost: return Failure::PortLost;
    case exchange::Outcome::NotWritten: return Failure::NotWritten;
  }
  if (check.status && !wire::ReplySucceeded(result.reply)) return Failure::Refused;
  if (check.lastPosition >= 0 && !wire::ReplyReaches(result.reply, check.lastPosition))
    return Failure::Incomplete;
  return Failure::None;
}

}  // namespace reader
