// SPDX-License-Identifier: Apache-2.0
#include "reader/epc_tally.h"

#include "wire/hex_text.h"

namespace reader {

std::size_t EpcTally::Add(const std::string& epc, WallClock::time_point at) {
  ++reads_;
  // rows_.size() is the number the new row will get, so the row must be pushed before anything
  // else touches rows_. It starts at count 0 because the shared lines below count this sighting
  // too.
  const auto [it, added] = index_.try_emplace(epc, rows_.size());
  if (added) rows_.push_back({epc, 0, at, at});
  EpcRow& row = rows_[it->second];
  ++row.count;
  row.lastSeen = at;
  return it->second;
}

std::size_t EpcTally::Add(const TagRecord& record, WallClock::time_point at) {
  return Add(wire::HexCompact(record.Epc()), at);
}

bool EpcTally::Take(const Round& round) {
  for (const RoundTag& tag : round.Tags()) Add(tag.epc, round.At());
  return true;
}

void EpcTally::Reset() {
  rows_.clear();
  index_.clear();
  reads_ = 0;
}

}  // namespace reader
