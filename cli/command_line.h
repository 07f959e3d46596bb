#pragma once
// The command line of uhfctl: global options, the command, its options and
// arguments. Parsing never touches the reader: a bad line is reported in
// one plain sentence and nothing is sent.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cli {

struct GlobalOptions {
  std::string port;                      // --port, else UHFCTL_PORT, else COM1
  std::optional<std::uint16_t> address;  // --address: skips the identification
  std::optional<int> timeoutMs;          // --timeout: the reply limit
  bool trace = false;                    // --trace: every frame on stderr
  bool revealSecrets = false;            // --reveal-secrets: passwords in clear
  bool quiet = false;                    // --quiet: no notes on stderr
};

struct CommandLine {
  GlobalOptions global;
  std::string command;  // "identify", "params get", ...; empty for --version
  std::vector<std::string> arguments;
  std::map<std::string, std::string> options;  // "--json" -> "" for a flag
  bool help = false;
  bool version = false;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  const std::string* Value(const std::string& option) const {
    const auto it = options.find(option);
    return it == options.end() ? nullptr : &it->second;
  }
};

struct OptionSyntax {
  std::string_view name;  // "--interval"
  bool takesValue = false;
};

struct CommandSyntax {
  std::string_view name;      // "params get"
  std::string_view synopsis;  // "params get [--json]"
  std::string_view summary;
  std::string_view details;  // option and argument notes for --help
  std::vector<OptionSyntax> options;
  int minArguments = 0, maxArguments = 0;  // -1: no upper bound
};

const std::vector<CommandSyntax>& Commands();
const CommandSyntax* FindCommand(std::string_view name);

// The parsed line, or a usage error message.
std::variant<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                        const std::string& defaultPort);

// "uhfctl --help", and "uhfctl COMMAND --help".
std::string GeneralHelp();
std::string CommandHelp(const CommandSyntax& command);

}  // namespace cli
