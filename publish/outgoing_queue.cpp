// SPDX-License-Identifier: Apache-2.0
#include "publish/outgoing_queue.h"

namespace publish {

OutgoingQueue::OutgoingQueue(QueueLimits limits, std::size_t window)
    : limits_(limits), window_(window) {}

bool OutgoingQueue::PushRound(std::vector<Message> messages) {
  if (messages.empty()) return false;
  Round round;
  for (const Message& m : messages)
    round.bytes += m.topic.size() + m.payload.size() + kMessageUpkeep;
  round.states.assign(messages.size(), State::Waiting);
  round.messages = std::move(messages);
  bool dropped = false;
  while (!rounds_.empty() &&
         (rounds_.size() >= limits_.rounds || bytes_ + round.bytes > limits_.bytes)) {
    if (!DropOldest()) break;
    dropped = true;
  }
  bytes_ += round.bytes;
  rounds_.emplace(nextSerial_++, std::move(round));
  return dropped;
}

void OutgoingQueue::Erase(std::map<std::uint64_t, Round>::iterator round) {
  bytes_ -= round->second.bytes;
  rounds_.erase(round);
}

bool OutgoingQueue::DropOldest() {
  // The oldest round nothing of which is with the broker yet; when every
  // round is partly handed over (a queue smaller than the window), the oldest.
  auto victim = rounds_.begin();
  for (auto it = rounds_.begin(); it != rounds_.end(); ++it) {
    if (!it->second.touched) {
      victim = it;
      break;
    }
  }
  if (victim == rounds_.end()) return false;
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    it = it->second.round == victim->first ? inFlight_.erase(it) : std::next(it);
  }
  Erase(victim);
  ++dropped_;
  return true;
}

void OutgoingQueue::SetStatus(Message status) {
  status_ = std::move(status);
  statusAfter_ = nextSerial_;
  statusHanded_ = statusDelivered_ = false;
  // An older status still on its way is superseded: its delivery no longer counts.
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    it = it->second.round == kStatus ? inFlight_.erase(it) : std::next(it);
  }
}

const Message* OutgoingQueue::Next() {
  pending_.reset();
  if (inFlight_.size() >= window_) return nullptr;
  const bool statusWaits = status_ && !statusHanded_;
  for (auto& [serial, round] : rounds_) {
    if (statusWaits && serial >= statusAfter_) break;
    for (std::size_t i = 0; i < round.states.size(); ++i) {
      if (round.states[i] == State::Waiting) {
        pending_ = Where{serial, i};
        return &round.messages[i];
      }
    }
  }
  if (statusWaits) {
    pending_ = Where{kStatus, 0};
    return &*status_;
  }
  return nullptr;
}

void OutgoingQueue::Handed(int id) {
  if (!pending_) return;
  const Where where = *pending_;
  pending_.reset();
  if (where.round == kStatus) {
    statusHanded_ = true;
  } else {
    Round& round = rounds_.at(where.round);
    round.states[where.index] = State::Handed;
    round.touched = true;
  }
  inFlight_[id] = where;
}

void OutgoingQueue::Delivered(int id) {
  const auto it = inFlight_.find(id);
  if (it == inFlight_.end()) return;  // superseded, or dropped meanwhile
  const Where where = it->second;
  inFlight_.erase(it);
  if (where.round == kStatus) {
    statusDelivered_ = true;
    return;
  }
  const auto round = rounds_.find(where.round);
  if (round == rounds_.end()) return;
  round->second.states[where.index] = State::Delivered;
  if (++round->second.delivered == round->second.messages.size()) Erase(round);
}

void OutgoingQueue::SessionLost() {
  inFlight_.clear();
  pending_.reset();
  // A status already delivered goes again too: the broker may have sent
  // the last will ("offline") meanwhile.
  statusHanded_ = statusDelivered_ = false;
  for (auto& [serial, round] : rounds_) {
    for (State& state : round.states)
      if (state == State::Handed) state = State::Waiting;
    round.touched = round.delivered > 0;  // the rest may be dropped now
  }
}

}  // namespace publish
