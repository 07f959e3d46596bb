// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfctl's commands on CLI11. Each command is declared in one file: its
// syntax and help (CommandInfo), its options on its CLI::App, and the
// check that turns the parsed values into an action. Parsing never
// touches the reader: a bad line is reported in one plain sentence and
// nothing is sent.
#include <CLI/CLI.hpp>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "cli/context.h"

namespace cli {

struct CommandInfo {
  std::string name;                        // "read"; a group's verb as "params get"
  std::string synopsis;                    // "read BANK WORDADDR COUNT"
  std::string summary;                     // one line for the command list
  std::string details;                     // option and argument notes for --help
  int minArguments = 0, maxArguments = 0;  // positional words; -1: no upper bound
};

class CommandTable {
 public:
  // The parsed line (the command's arguments and the options given), and
  // what it may read besides (a file or standard input); an action or a
  // usage error message.
  using Prepare = std::function<Preparation(const CommandLine& line, const Environment& env)>;

  struct Entry {
    CommandInfo info;
    CLI::App* app;
    Prepare prepare;
    std::vector<std::string> arguments;
  };

  explicit CommandTable(CLI::App& root) : root_(root) {}

  // Declares a command; its options go on the returned app.
  CLI::App& Add(CommandInfo info, Prepare prepare);
  // A flag that takes no value ("--save=yes" is refused).
  static CLI::Option* Flag(CLI::App& app, const std::string& name, bool& value,
                           const std::string& description = "");
  // An option with a value, kept as text for the command's own check.
  static CLI::Option* Value(CLI::App& app, const std::string& name, std::string& value,
                            const std::string& description = "");

  std::deque<Entry>& entries() { return entries_; }
  CLI::App* Group(const std::string& name) const;

 private:
  CLI::App& root_;
  std::deque<Entry> entries_;  // stable addresses: CLI11 fills their arguments
  std::map<std::string, CLI::App*> groups_;
};

// The declarations, one per command file.
void DeclareTagCommands(CommandTable& table);     // commands_tag.cpp
void DeclareParamsCommands(CommandTable& table);  // commands_params.cpp
void DeclareInventory(CommandTable& table);       // commands_inventory.cpp
void DeclareEncode(CommandTable& table);          // commands_encode.cpp
void DeclareGs1Commands(CommandTable& table);     // commands_gs1.cpp

struct ParsedLine {
  CommandLine line;
  std::string help;  // when asked for help: the text, and nothing else is done
  bool version = false;
  Prepared prepared;
};

// The parsed and checked line, or a usage error message.
std::variant<ParsedLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                       const Environment& env);

}  // namespace cli
