// SPDX-License-Identifier: Apache-2.0
// Builds without libmosquitto (the Windows cross-build): --publish and its
// options are refused before anything is sent.
#include "cli/command_line.h"
#include "cli/publish_options.h"

namespace cli {

std::variant<std::optional<publish::Settings>, std::string> ParsePublishSettings(
    const CommandLine& line) {
  for (const char* o :
       {"--publish", "--reader-id", "--client-id", "--mqtt-user", "--mqtt-password-file",
        "--ca-file", "--cert", "--key", "--qos", "--queue", "--depart-after"}) {
    if (line.Has(o))
      return std::string("inventory: ") + o +
             ": publishing to an MQTT broker is not available in this build";
  }
  return std::optional<publish::Settings>();
}

}  // namespace cli
