// SPDX-License-Identifier: Apache-2.0
#pragma once
// inventory's publishing options (--publish and the rest), declared once in
// cli/publish_options.cpp and bound to the settings the publisher takes. How
// their values are checked depends on the build: with the MQTT library in
// cli/publish_option_checks.cpp, without it in
// cli/publish_options_unavailable.cpp, where each of them is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "cli/command_table.h"
#include "publish/publish_settings.h"

namespace cli {

struct PublishOptions {
  std::optional<std::string> broker;  // --publish URL
  std::optional<std::string> user, passwordFile;
  // The rest go straight into the settings; the URL's pieces join them once
  // the line is parsed.
  publish::Settings settings;
};

enum class PublishOption {
  Broker,
  ReaderId,
  ClientId,
  User,
  PasswordFile,
  TlsFile,  // --ca-file, --cert, --key
  Number,   // --qos, --queue, --queue-bytes, --depart-after, after their range
};

// Declares the options on inventory's app; the --publish option, which the
// command's other outputs exclude.
CLI::Option* DeclarePublishOptions(CommandTable& t, CLI::App& app, PublishOptions& options);

// Per build: the check of a publishing option's value.
ValueCheck PublishOptionCheck(PublishOption option);
// Per build, once the line is parsed with --publish: the settings whole
// (the URL's pieces, the password from its file, the service's credential
// or the environment), or a usage error message for what goes not
// together.
std::optional<std::string> CompletePublishSettings(const PublishOptions& given,
                                                   publish::Settings* settings);

// The longest string MQTT takes (a client id, a topic, a user name).
inline constexpr std::size_t kMqttStringMax = 65535;

// The broker URL's pieces (TLS, host, port, topic prefix and a user) from
// mqtt://[USER@]HOST[:PORT]/PREFIX or mqtts://...; why not otherwise.
std::variant<publish::Settings, std::string> ParseBrokerUrl(const std::string& url);

// The first line of a file only its owner may read, or why not (the
// message starts with label and the path).
std::variant<std::string, std::string> ReadPasswordFile(const std::string& path,
                                                        const std::string& label);
// The password systemd hands over (LoadCredential=mqtt-password:...), when
// there is one: $CREDENTIALS_DIRECTORY/mqtt-password; else empty.
std::string CredentialFile();
// UHFCTL_MQTT_PASSWORD, when set and not empty.
std::optional<std::string> PasswordFromEnvironment();

}  // namespace cli
