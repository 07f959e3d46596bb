// SPDX-License-Identifier: Apache-2.0
#pragma once
// What "inventory --publish" needs to reach the broker, checked before the
// port is opened: the broker URL, names, credentials, QoS and queue size.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace cli {

struct CommandLine;

struct PublishSettings {
  bool tls = false;  // mqtts://
  std::string host;  // a name or an address (IPv6 without brackets)
  int port = 1883;
  std::string topicPrefix;  // "site1/hall" (no leading or trailing slash)
  std::string readerId;     // empty: the port's base name and the bus address
  std::string clientId;     // empty: DefaultClientId()
  std::string user;
  // From --mqtt-password-file, else the service's credential
  // ($CREDENTIALS_DIRECTORY/mqtt-password), else UHFCTL_MQTT_PASSWORD.
  std::optional<std::string> password;
  std::string caFile, certFile, keyFile;
  int qos = 1;
  std::size_t queueRounds = 10000;
  std::size_t queueBytes = 100'000'000;
  std::chrono::milliseconds departAfter{3000};

  // "mqtt://host:port/prefix", never with credentials.
  std::string BrokerText() const;
};

// The settings from the command line (and the environment for the
// password); null without --publish; a usage error message otherwise.
std::variant<std::optional<PublishSettings>, std::string> ParsePublishSettings(
    const CommandLine& line);

// A reader id from a port name and a bus address: "/dev/ttyUSB0", 1 gives
// "ttyUSB0-1"; characters a topic level cannot hold become '_'.
std::string DefaultReaderId(const std::string& port, unsigned address);

// Null when the name can serve as one topic level; else why not.
std::optional<std::string> TopicLevelProblem(const std::string& name);

// Null when the text is what MQTT takes as a string (UTF-8, no U+0000 and
// no control characters, which brokers refuse); else why not.
std::optional<std::string> MqttTextProblem(const std::string& text);

// "uhfctl-HOST-READER": unique per host, so two hosts publishing the same
// reader id do not knock each other off the broker (a broker ends the
// older session of a client id when a newer one connects).
std::string DefaultClientId(const std::string& hostName, const std::string& readerId);

}  // namespace cli
