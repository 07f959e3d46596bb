// SPDX-License-Identifier: Apache-2.0
#pragma once
// "inventory --publish" and its options as publishing settings, checked
// before the port is opened: the broker URL, names, credentials, QoS and
// queue size.
#include <optional>
#include <string>
#include <variant>

#include "publish/publish_settings.h"

namespace cli {

struct CommandLine;

// The settings from the command line (and the environment for the
// password: --mqtt-password-file, else the service's credential
// ($CREDENTIALS_DIRECTORY/mqtt-password), else UHFCTL_MQTT_PASSWORD); null
// without --publish; a usage error message otherwise.
std::variant<std::optional<publish::Settings>, std::string> ParsePublishSettings(
    const CommandLine& line);

}  // namespace cli
