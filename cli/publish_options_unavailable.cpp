// SPDX-License-Identifier: Apache-2.0
// Builds without libmosquitto (the Windows cross-build): --publish and its
// options, declared as in every build, are refused before anything is sent.
#include "cli/publish_options.h"

namespace cli {

ValueCheck PublishOptionCheck(PublishOption) {
  return [](const std::string&) -> std::optional<std::string> {
    return std::string(": publishing to an MQTT broker is not available in this build");
  };
}

std::optional<std::string> CompletePublishSettings(const PublishOptions&, publish::Settings*) {
  return std::string("publishing to an MQTT broker is not available in this build");
}

}  // namespace cli
