// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfctl's commands on CLI11. Each command is declared in one file: its
// syntax and help (CommandInfo), its options on its CLI::App, each bound to
// a typed field with the check of its value, and the step that turns those
// fields into an action. The help, the completion scripts and the option
// test all read these declarations. Parsing never touches the reader: a bad
// line is reported in one plain sentence and nothing is sent.
#include <CLI/CLI.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "cli/context.h"

namespace cli {

struct CommandInfo {
  std::string name;                        // "read"; a group's verb as "params get"
  std::string synopsis;                    // "read BANK WORDADDR COUNT"
  std::string summary;                     // one line for the command list
  std::string details;                     // notes on the arguments for --help
  int minArguments = 0, maxArguments = 0;  // positional words; -1: no upper bound
  // The words each argument position takes, for completion ({} when free);
  // the last entry holds for every position after it.
  std::vector<std::vector<std::string>> argumentWords = {};
};

// A value an option does not take, said in one sentence; thrown by the
// option's check while the line is parsed.
class OptionRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a value is not taken ("is empty"), or null when it is.
using ValueCheck = std::function<std::optional<std::string>(const std::string& value)>;

class CommandTable {
 public:
  // The parsed line (the command's arguments) and what it may read besides
  // (a file or standard input); an action or a usage error message. The
  // options are in the fields they were bound to.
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

  // The options, each declared once with what its value is called ("MS")
  // and its line in the help. A refused value is said as
  // "inventory: --rounds must be a positive number, got '0'".
  //
  // A flag takes no value ("--save=yes" is refused).
  CLI::Option* Flag(CLI::App& app, const std::string& names, bool& value, const std::string& help);
  // A whole number in [min, max], decimal or hexadecimal after 0x; range
  // says it in words ("0 to 3600000 ms").
  template <class T>
  CLI::Option* Number(CLI::App& app, const std::string& names, T& value, long long min,
                      long long max, const std::string& valueName, const std::string& range,
                      const std::string& help) {
    return NumberOption(
        app, names, [&value](long long n) { value = static_cast<T>(n); }, min, max, valueName,
        range, help);
  }
  template <class T>
  CLI::Option* Number(CLI::App& app, const std::string& names, std::optional<T>& value,
                      long long min, long long max, const std::string& valueName,
                      const std::string& range, const std::string& help) {
    return NumberOption(
        app, names, [&value](long long n) { value = static_cast<T>(n); }, min, max, valueName,
        range, help);
  }
  // Text, checked by check when given one.
  CLI::Option* Text(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                    const std::string& valueName, const std::string& help, ValueCheck check = {});
  // One of a set of words.
  CLI::Option* Word(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                    std::vector<std::string> words, const std::string& valueName,
                    const std::string& help);
  // Adds a check to an option declared above: the first to object is said.
  void Check(CLI::Option* option, ValueCheck check);
  // The values completion offers for an option that takes others too.
  void Suggest(CLI::Option* option, std::vector<std::string> words);

  // Relations between options. option needs mode: "--no-header goes with
  // --csv". option needs other: "--sgtin needs --prefix-digits". At most
  // one of the options: "choose one of --csv and --json".
  void GoesWith(CLI::Option* option, CLI::Option* mode);
  static void Needs(CLI::Option* option, CLI::Option* other);
  static void OneOf(const std::vector<CLI::Option*>& options);
  // The broken relation among the command's options given, in one
  // sentence; empty when there is none.
  std::string BrokenRelation(const Entry& command) const;

  // The words an option takes or suggests (for completion); null when
  // there are none.
  const std::vector<std::string>* WordsOf(const CLI::Option* option) const;

  std::deque<Entry>& entries() { return entries_; }
  const std::deque<Entry>& entries() const { return entries_; }
  CLI::App* Group(const std::string& name) const;
  // The command whose app this is; null for the root and the groups.
  const Entry* EntryOf(const CLI::App* app) const;

 private:
  CLI::Option* NumberOption(CLI::App& app, const std::string& names,
                            std::function<void(long long)> set, long long min, long long max,
                            const std::string& valueName, const std::string& range,
                            const std::string& help);
  // "inventory: " for a command's option, nothing for the root's.
  std::string Prefix(const CLI::Option* option) const;

  CLI::App& root_;
  std::deque<Entry> entries_;  // stable addresses: CLI11 fills their arguments
  std::map<std::string, CLI::App*> groups_;
  std::map<const CLI::Option*, std::vector<std::string>> words_;
  std::set<const CLI::Option*> modes_;  // options others go with
};

// The declarations, one per command file.
void DeclareTagCommands(CommandTable& table);     // commands_tag.cpp
void DeclareParamsCommands(CommandTable& table);  // commands_params.cpp
void DeclareInventory(CommandTable& table);       // commands_inventory.cpp
void DeclareEncode(CommandTable& table);          // commands_encode.cpp
void DeclareGs1Commands(CommandTable& table);     // commands_gs1.cpp

// uhfctl's whole command line on one CLI11 tree: every command with its
// options, the help command, and the global options on the root and on
// every command (after it as before it). Filled by a parse.
struct DeclaredLine {
  CLI::App root{"", "uhfctl"};
  CommandTable table{root};
  GlobalOptions global;
  std::optional<std::string> port;
  bool help = false, version = false;
  std::vector<CLI::Option*> helpOptions;  // -h, --help on every app
  std::vector<std::string> helpTopic;
  CLI::App* helpCommand = nullptr;

  DeclaredLine();
  DeclaredLine(const DeclaredLine&) = delete;
  DeclaredLine& operator=(const DeclaredLine&) = delete;

  // The global options, as declared on the root.
  std::vector<const CLI::Option*> GlobalOptionList() const;
};

// The help texts, made from the declarations.
std::string GeneralHelp(const DeclaredLine& declared);
std::string CommandHelp(const DeclaredLine& declared, const CommandTable::Entry& command);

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
