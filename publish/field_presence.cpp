// SPDX-License-Identifier: Apache-2.0
#include "publish/field_presence.h"

#include <algorithm>

namespace publish {

// Compares a round of EPCs with the last sighting kept per tag, and reports tags new to the map as
// arrivals and tags unseen for the depart time as departures.
std::vector<PresenceEvent> FieldPresence::Update(const std::vector<std::string>& epcs,
                                                 Clock::time_point at) {
  std::vector<PresenceEvent> events;
  for (const auto& epc : epcs) {
    // The flag is true only for a new key, so an EPC repeated within the round arrives once.
    const auto [it, arrived] = lastSeen_.insert_or_assign(epc, at);
    if (arrived) events.push_back({PresenceEvent::Kind::Arrive, epc});
  }
  std::vector<std::pair<Clock::time_point, std::string>> gone;
  for (auto it = lastSeen_.begin(); it != lastSeen_.end();) {
    if (at - it->second >= departAfter_) {
      gone.emplace_back(it->second, it->first);
      it = lastSeen_.erase(it);
    } else {
      ++it;
    }
  }
  // By time, then by EPC; the map itself has no order.
  std::sort(gone.begin(), gone.end());
  for (auto& [seen, epc] : gone) events.push_back({PresenceEvent::Kind::Depart, std::move(epc)});
  return events;
}

}  // namespace publish
