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

std::string IsoTime(WallClock::time_point at) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms.count() % 1000));
  return buf;
}

}  // namespace cli
