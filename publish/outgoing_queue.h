// SPDX-License-Identifier: Apache-2.0
#pragma once
// What waits for the broker: the current status message (only the newest
// kept; it goes out after the rounds queued before it, so "offline" comes
// after the last round) and the rounds (each one reads message and its events),
// at most a given number of rounds and of bytes. When full, the oldest
// rounds not yet handed over are dropped and counted. A message handed over stays until
// the broker has it; when the session is lost it is handed over again on
// the next one (a consumer may see it twice, never not at all).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "publish/broker_client.h"

namespace publish {

struct QueueLimits {
  std::size_t rounds = 10000;
  // Topics and payloads together (and a little for each message's upkeep):
  // a round of many tags is large, and rounds alone would let the queue
  // grow to gigabytes while the broker is away.
  std::size_t bytes = 100'000'000;
};

class OutgoingQueue {
 public:
  // What each message costs beyond its topic and payload.
  static constexpr std::size_t kMessageUpkeep = 64;

  // window: messages handed over and not yet delivered.
  OutgoingQueue(QueueLimits limits, std::size_t window);

  // Adds a round; true when older ones had to be dropped for it.
  bool PushRound(std::vector<Message> messages);
  void SetStatus(Message status);

  // The next message to hand over, or null (nothing waits, or the window is
  // full); Handed() must follow before the next call.
  const Message* Next();
  void Handed(int id);
  void Delivered(int id);
  // The session is gone: everything not delivered is handed over again.
  void SessionLost();

  bool AllDelivered() const { return rounds_.empty() && (!status_ || statusDelivered_); }
  std::size_t rounds() const { return rounds_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  enum class State : std::uint8_t { Waiting, Handed, Delivered };
  struct Round {
    std::vector<Message> messages;
    std::vector<State> states;  // one per message
    std::size_t delivered = 0;
    std::size_t bytes = 0;
    bool touched = false;  // something of it was handed over
  };
  struct Where {
    std::uint64_t round;  // kStatus for the status message
    std::size_t index;
  };
  static constexpr std::uint64_t kStatus = ~std::uint64_t{0};

  bool DropOldest();
  void Erase(std::map<std::uint64_t, Round>::iterator round);

  const QueueLimits limits_;
  const std::size_t window_;
  std::size_t bytes_ = 0;                  // of the rounds kept
  std::map<std::uint64_t, Round> rounds_;  // by serial number, oldest first
  std::uint64_t nextSerial_ = 0;
  std::optional<Message> status_;
  std::uint64_t statusAfter_ = 0;  // rounds from this serial number on wait for the status
  bool statusHanded_ = false, statusDelivered_ = false;
  std::unordered_map<int, Where> inFlight_;
  std::optional<Where> pending_;  // what Next() returned
  std::uint64_t dropped_ = 0;
};

}  // namespace publish
