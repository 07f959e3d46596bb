// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where and how inventory rounds are published: the broker, its
// credentials, the topics, QoS and the queue. One struct from the options
// (or any other source) down to the broker client.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace publish {

struct Settings {
  bool tls = false;  // mqtts://
  std::string host;  // a name or an address (IPv6 without brackets)
  int port = 1883;
  std::string topicPrefix;  // "site1/hall" (no leading or trailing slash)
  std::string readerId;     // empty: DefaultReaderId() of the reader's port and address
  std::string clientId;     // empty: DefaultClientId()
  std::string user;
  std::optional<std::string> password;
  std::string caFile, certFile, keyFile;  // empty caFile: the system's CAs
  int qos = 1;
  std::size_t queueRounds = 10000;
  std::size_t queueBytes = 100'000'000;
  std::chrono::milliseconds departAfter{3000};

  // "mqtt://host:port/prefix", never with credentials.
  std::string BrokerText() const;
};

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

// The longest reader id: one topic level that leaves room for the rest.
constexpr std::size_t kReaderIdMax = 128;

}  // namespace publish
