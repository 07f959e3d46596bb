// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a command gets to work with once its arguments are checked.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/run.h"
#include "link/serial.h"
#include "reader/session.h"

namespace cli {

struct Context {
  const CommandLine& line;
  const Environment& env;
  TSerial* link = nullptr;             // null for commands without a reader
  reader::Session* session = nullptr;  // ditto
  // The reader as the identification before the command found it (none
  // with --address, or for a command that identifies itself).
  std::optional<reader::ReaderIdentity> identity{};

  std::ostream& out() const { return *env.out; }
  std::ostream& err() const { return *env.err; }
  bool Stopped() const { return env.stop && env.stop->load(); }

  // "uhfctl: <what>: <why>" on stderr, the why from the operation's
  // exchange; the exit code of that failure.
  template <typename T>
  int Fail(std::string_view what, const reader::Outcome<T>& outcome) const {
    return Fail(what, outcome.failure, outcome.exchange, outcome.memoryWords);
  }
  int Fail(std::string_view what, reader::Failure failure, const exchange::Result& exchange,
           const std::optional<reader::MemoryWords>& memoryWords) const;
  int Error(std::string_view what, std::string_view why, int exitCode) const;
  // A line on stderr unless --quiet.
  void Note(std::string_view text) const;
  // Waits up to ms, in short steps so that a stop request ends it; false
  // when stopped.
  bool Pause(int ms) const;
  // Flushes stdout; false when it cannot be written any more.
  bool Flush() const;
  // After a failed write: whoever read the output went away (a closed
  // pipe, as with "| head"), which ends a command quietly.
  bool ReaderOfOutputGone() const;
};

using Action = std::function<int(Context&)>;

struct Prepared {
  Action action;
  bool needsReader = true;
  bool identifiesItself = false;  // skips the identification before it
  bool printsData = true;         // refused up front when stdout is closed
};

// The command's arguments checked and converted: an action, or a usage
// error message. Nothing here talks to the reader.
using Preparation = std::variant<Prepared, std::string>;

}  // namespace cli
