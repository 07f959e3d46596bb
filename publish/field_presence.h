// SPDX-License-Identifier: Apache-2.0
#pragma once
// Which tags are in the field: a tag arrives when first read, and departs
// once it has not been read for the depart time. Memory holds the tags
// present only.
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace publish {

struct PresenceEvent {
  enum class Kind { Arrive, Depart } kind;
  std::string epc;
};

class FieldPresence {
 public:
  using Clock = std::chrono::system_clock;
  explicit FieldPresence(std::chrono::milliseconds departAfter) : departAfter_(departAfter) {}
  // The EPCs of one round read at `at`: arrivals (in the order read), then
  // departures (oldest sighting first).
  std::vector<PresenceEvent> Update(const std::vector<std::string>& epcs, Clock::time_point at);

 private:
  std::chrono::milliseconds departAfter_;
  std::unordered_map<std::string, Clock::time_point> lastSeen_;
};

}  // namespace publish
