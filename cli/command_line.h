// SPDX-License-Identifier: Apache-2.0
#pragma once
// What uhfctl's command line asked for, once parsed: the global options,
// the command, its arguments and the options given to it. Commands are
// declared in cli/command_table.h.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
  std::string command;  // "identify", "params get", ...
  std::vector<std::string> arguments;
  // The command's options given, by long name: "--json" -> "" for a flag.
  std::map<std::string, std::string> options;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  const std::string* Value(const std::string& option) const {
    const auto it = options.find(option);
    return it == options.end() ? nullptr : &it->second;
  }
};

}  // namespace cli
