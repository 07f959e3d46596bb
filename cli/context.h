#pragma once
// What a command gets to work with once its arguments are checked.
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/run.h"
#include "reader/session.h"

namespace cli {

struct Context {
  const CommandLine& line;
  const Environment& env;
  TSerial* link = nullptr;             // null for commands without a reader
  reader::Session* session = nullptr;  // ditto

  std::ostream& out() const { return *env.out; }
  std::ostream& err() const { return *env.err; }
  bool Stopped() const { return env.stop && env.stop->load(); }

  // "uhfctl: <what>: <why>" on stderr; the exit code of that failure.
  int Fail(std::string_view what, reader::Failure failure) const;
  int Error(std::string_view what, std::string_view why, int exitCode) const;
  // A line on stderr unless --quiet.
  void Note(std::string_view text) const;
  // Waits up to ms, in short steps so that a stop request ends it; false
  // when stopped.
  bool Pause(int ms) const;
};

using Action = std::function<int(Context&)>;

struct Prepared {
  Action action;
  bool needsReader = true;
  bool identifiesItself = false;  // skips the identification before it
};

// The command's arguments checked and converted: an action, or a usage
// error message. Nothing here talks to the reader.
using Preparation = std::variant<Prepared, std::string>;

Preparation PrepareReaderCommand(const CommandLine& line);     // identify, epc, read, ...
Preparation PrepareParamsCommand(const CommandLine& line, const Environment& env);
Preparation PrepareInventory(const CommandLine& line);
Preparation PrepareEncode(const CommandLine& line);

}  // namespace cli
