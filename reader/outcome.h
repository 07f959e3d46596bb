// SPDX-License-Identifier: Apache-2.0
#pragma once
// What an operation came to: the one place where an exchange's result and
// the reply's status and length become each operation's outcome.
#include <string_view>

#include "link/exchange.h"

namespace reader {

enum class Failure {
  None,
  NoReply,     // nothing within the reply limit
  PortClosed,  // no port open
  PortLost,    // the device went away
  NotWritten,  // the command did not go out whole
  Refused,     // the reader answered with a failure status
  Incomplete,  // the reply is too short for what it should carry
};

// "no reply", "port closed", "port lost", "not written", "refused",
// "incomplete reply" ("ok" for None).
std::string_view FailureName(Failure failure);

template <typename T>
struct Outcome {
  Failure failure = Failure::None;
  T value{};
  bool ok() const { return failure == Failure::None; }
};

// For operations that only succeed or fail.
struct Nothing {};

// What the reply check of an operation asks for.
struct ReplyCheck {
  bool status = true;     // the status byte must be 0x00
  int lastPosition = -1;  // the length byte must cover this reply position
};

// None for a reply that passes the check, else why not.
Failure FailureOf(const exchange::Result& result, ReplyCheck check);

}  // namespace reader
