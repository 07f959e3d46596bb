// SPDX-License-Identifier: Apache-2.0
// Builds without libmosquitto (the Windows cross-build): --publish and its
// options are refused before anything is sent.
#include "cli/context.h"
#include "cli/publish/inventory_publishing.h"

namespace cli {

struct PublishSettings {};

std::variant<std::shared_ptr<const PublishSettings>, std::string> PreparePublishing(
    const CommandLine& line) {
  for (const char* o :
       {"--publish", "--reader-id", "--client-id", "--mqtt-user", "--mqtt-password-file",
        "--ca-file", "--cert", "--key", "--qos", "--queue", "--depart-after"}) {
    if (line.Has(o))
      return std::string("inventory: ") + o +
             ": publishing to an MQTT broker is not available in this build";
  }
  return std::shared_ptr<const PublishSettings>();
}

std::unique_ptr<InventoryPublishing> StartPublishing(Context&, const PublishSettings&,
                                                     int* exitCode) {
  *exitCode = kExitUsage;
  return nullptr;
}

}  // namespace cli
