// SPDX-License-Identifier: Apache-2.0
#pragma once
// The broker client on libmosquitto (MQTT 5, for the reasons a broker
// gives), driven from the publisher's thread alone: its socket is polled
// here together with a wake-up pipe, so a queued round goes out at once
// instead of at the next loop tick, and a stop ends a connect in progress.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publish/broker_client.h"
#include "publish/publish_settings.h"

struct mosquitto;
struct mqtt5__property;

namespace publish {

class MosquittoClient : public BrokerClient {
 public:
  // The whole connect (name, TCP, TLS, the broker's answer) takes at most this.
  static constexpr int kConnectLimitMs = 10000;

  static constexpr int kKeepAliveS = 30;

  // settings.clientId as it goes to the broker (not empty); the will is
  // what the broker publishes when the session ends without a word.
  MosquittoClient(Settings settings, Message will);
  ~MosquittoClient() override;

  Opened Connect(std::string* why) override;
  bool Publish(const Message& message, int* id) override;
  bool Service(int timeoutMs, std::vector<int>* delivered, std::string* why) override;
  void Disconnect(bool clean) override;
  void Wake() override;
  void Abandon() override;

 private:
  static void OnConnect(mosquitto*, void* self, int rc, int flags, const mqtt5__property*);
  static void OnDisconnect(mosquitto*, void* self, int rc, const mqtt5__property*);
  static void OnPublish(mosquitto*, void* self, int mid);
  Opened Refused(int reason, std::string* why);
  Opened HandshakeFailed(std::string* why);
  std::string LostWhy(const std::string& fallback) const;
  std::string ClosedQuietly();
  std::string TakenOver() const;
  void Drop();

  Settings settings_;
  Message will_;
  mosquitto* mosq_ = nullptr;  // one per session: no state carried over
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::atomic<bool> abandoned_{false};
  int connack_ = -1;     // the broker's answer to the last CONNECT, -1 before it
  int disconnect_ = -1;  // the reason code of a DISCONNECT from the broker
  int lastError_ = 0;    // the library's code of the last failed Service
  // A broker may end a session for a newer one with the same client id
  // without a word (mosquitto 2.0 does): a session closed by the broker,
  // taken back at once, then closed again is taken as that.
  std::chrono::steady_clock::time_point closedQuietly_{};
  bool backAtOnce_ = false;
  std::vector<int> delivered_;
};

}  // namespace publish
