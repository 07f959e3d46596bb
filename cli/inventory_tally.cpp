#include "cli/inventory_tally.h"

#include <cstdio>
#include <ctime>

#include "cli/hex.h"

namespace cli {

TagRead SplitRecord(const reader::TagRecord& record) {
  const auto& b = record.bytes;
  if (b.empty()) return {};
  // The record's last byte (its checksum) is already gone; the one before
  // it was outside the checksum.
  return {HexCompact(b.data(), b.size() - 1), HexCompact(&b.back(), 1)};
}

void InventoryTally::Add(const std::string& epc, WallClock::time_point at) {
  ++reads_;
  auto [it, inserted] = rows_.try_emplace(epc);
  TallyRow& row = it->second;
  if (inserted) {
    row.epc = epc;
    row.firstSeen = at;
    order_.push_back(epc);
  }
  ++row.count;
  row.lastSeen = at;
}

std::vector<TallyRow> InventoryTally::Rows() const {
  std::vector<TallyRow> rows;
  rows.reserve(order_.size());
  for (const auto& epc : order_) rows.push_back(rows_.at(epc));
  return rows;
}

}  // namespace cli
