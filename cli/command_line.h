// SPDX-License-Identifier: Apache-2.0
#pragma once
// What uhfctl's command line asked for, once parsed: the global options,
// the command and its arguments. Each command's own options are bound to
// typed fields where the command is declared (cli/command_table.h).
#include <cstdint>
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
};

}  // namespace cli
