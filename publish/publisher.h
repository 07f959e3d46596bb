// SPDX-License-Identifier: Apache-2.0
#pragma once
// The thread between the inventory loop and the broker: it opens a session
// (again and again, with backoff, while the broker is away), hands over
// the queued messages and takes the deliveries. The inventory loop only
// queues; it never waits for the network.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "publish/backoff.h"
#include "publish/broker_client.h"
#include "publish/outgoing_queue.h"

namespace publish {

class Publisher {
 public:
  // Messages handed over and not yet delivered, at most.
  static constexpr std::size_t kWindow = 64;

  Publisher(std::unique_ptr<BrokerClient> client, QueueLimits limits, Backoff backoff = Backoff());
  ~Publisher();  // Close()
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  void SetStatus(Message status);
  // True when the oldest waiting round was dropped for this one.
  bool PushRound(std::vector<Message> messages);
  // Waits up to ms for everything queued (status included) to be delivered;
  // returns early (false) when the publisher gave up.
  bool WaitDelivered(std::chrono::milliseconds ms);
  // Ends the thread at once: a clean disconnect when everything was
  // delivered, else the connection (or a connect in progress) is dropped,
  // so the broker publishes the last will.
  void Close();
  // Why the broker cannot be used at all (see Opened::Never); then nothing
  // more is tried.
  std::optional<std::string> gaveUp() const;

  std::uint64_t dropped() const;
  std::size_t waiting() const;  // rounds not yet delivered
  bool connected() const;
  // What happened with the broker since the last call, one line each.
  std::vector<std::string> TakeNotes();
  // The notes, the dropped count and whether it gave up, in one look: what
  // the round publisher checks after each round.
  struct Look {
    std::vector<std::string> notes;
    std::uint64_t dropped = 0;
    std::optional<std::string> gaveUp;
  };
  Look TakeLook();

 private:
  void Run();
  void Note(std::string text);  // with mutex_ held

  std::unique_ptr<BrokerClient> client_;
  Backoff backoff_;

  mutable std::mutex mutex_;  // everything below
  std::condition_variable changed_;
  OutgoingQueue queue_;
  bool connected_ = false;
  bool everConnected_ = false;
  bool closing_ = false;
  std::optional<std::string> gaveUp_;
  std::string lastFailure_;
  std::vector<std::string> notes_;

  std::thread thread_;
};

}  // namespace publish
