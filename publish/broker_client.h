// SPDX-License-Identifier: Apache-2.0
#pragma once
// The broker as the publisher sees it: one session at a time, messages
// handed over and later reported delivered. Behind this small interface so
// the queue, the backoff and the order of messages are tested without a
// network (the real one is publish/mosquitto_client.h).
#include <string>
#include <vector>

namespace publish {

struct Message {
  std::string topic;
  std::string payload;
  int qos = 1;
  bool retain = false;
};

// How an attempt to open a session ended.
enum class Opened {
  Yes,
  NotNow,  // the broker is away, slow or busy: worth trying again
  Never,   // refused for a reason trying again does not change (credentials,
           // the broker's certificate): the publisher gives up
};

class BrokerClient {
 public:
  virtual ~BrokerClient() = default;
  // Opens a new session (the last will included) and waits, for a bounded
  // time, for the broker to accept it; the reason when it did not.
  virtual Opened Connect(std::string* why) = 0;
  // Hands one message over; *id names it in the ids Service reports once
  // the broker has it (QoS 0: once it left). False when it could not go.
  virtual bool Publish(const Message& message, int* id) = 0;
  // Moves traffic for up to timeoutMs or until Wake(); appends the ids of
  // messages delivered since the last call. False when the session is lost.
  virtual bool Service(int timeoutMs, std::vector<int>* delivered, std::string* why) = 0;
  // Ends the session: clean (the broker drops the last will) or by closing
  // the connection (the broker publishes the will).
  virtual void Disconnect(bool clean) = 0;
  // From any thread: makes a waiting Service return at once.
  virtual void Wake() = 0;
  // From any thread: a Connect or Service in progress ends at once and
  // every later one fails; for a stop that must not wait for the network.
  virtual void Abandon() = 0;
};

}  // namespace publish
