// SPDX-License-Identifier: Apache-2.0
#pragma once
// The broker client on libmosquitto, driven from the publisher's thread
// alone: its socket is polled here together with a wake-up pipe, so a
// queued round goes out at once instead of at the next loop tick.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/publish/broker_client.h"

struct mosquitto;

namespace cli::publish {

struct SessionSettings {
  std::string host;
  int port = 1883;
  std::string clientId;
  std::string user;
  std::optional<std::string> password;
  bool tls = false;
  std::string caFile, certFile, keyFile;  // empty caFile: the system's CAs
  Message will;
  int keepAliveS = 30;
};

class MosquittoClient : public BrokerClient {
 public:
  explicit MosquittoClient(SessionSettings settings);
  ~MosquittoClient() override;

  bool Connect(std::string* why) override;
  bool Publish(const Message& message, int* id) override;
  bool Service(int timeoutMs, std::vector<int>* delivered, std::string* why) override;
  void Disconnect(bool clean) override;
  void Wake() override;

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  void Drop();

  SessionSettings settings_;
  mosquitto* mosq_ = nullptr;  // one per session: no state carried over
  int wakeRead_ = -1, wakeWrite_ = -1;
  int connack_ = -1;  // the broker's answer to the last CONNECT, -1 before it
  std::vector<int> delivered_;
};

}  // namespace cli::publish
