// SPDX-License-Identifier: Apache-2.0
#pragma once
// What an operation came to: the one place where an exchange's result and
// the reply's status and length become each operation's outcome.
#include <optional>
#include <string_view>
#include <utility>

#include "link/exchange.h"
#include "reader/tag_bank.h"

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

// The tag memory words a read or write asked for.
struct MemoryWords {
  Bank bank = Bank::Epc;
  int first = 0;
  int count = 0;
};

// An operation's result, and the exchange it came of: what the reply held
// and how the exchange went, for whoever puts a failure into words. The
// exchange's reply bytes are the link's: valid until its next exchange.
template <typename T>
struct Outcome {
  Failure failure = Failure::None;
  T value{};
  exchange::Result exchange{};
  // The words asked for, when the operation read or wrote tag memory: what
  // a refusal may be about.
  std::optional<MemoryWords> memoryWords{};

  bool ok() const { return failure == Failure::None; }
  // Another value (or failure) of the same exchange: for what is worked
  // out of this outcome.
  template <typename U>
  Outcome<U> As(Failure f, U v = U{}) const {
    return {f, std::move(v), exchange, memoryWords};
  }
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
