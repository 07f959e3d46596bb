#pragma once
// What an inventory run keeps: one row per distinct EPC (count, first and
// last seen), nothing per read, so its memory grows only with the number of
// distinct tags however long the run.
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader/inventory.h"
#include "wire/iso_time.h"

namespace cli {

using WallClock = std::chrono::system_clock;

// A record split into the EPC (the bytes its checksum covers) and the one
// byte after them that the reader adds unchecked.
struct TagRead {
  std::string epc;    // compact hexadecimal
  std::string extra;  // compact hexadecimal, empty for a one-byte record
};
TagRead SplitRecord(const reader::TagRecord& record);

struct TallyRow {
  std::string epc;
  std::uint64_t count = 0;
  WallClock::time_point firstSeen, lastSeen;
};

class InventoryTally {
 public:
  void Add(const std::string& epc, WallClock::time_point at);
  std::size_t size() const { return rows_.size(); }
  std::uint64_t reads() const { return reads_; }
  // Rows in order of first sighting.
  std::vector<TallyRow> Rows() const;

 private:
  std::unordered_map<std::string, TallyRow> rows_;
  std::vector<std::string> order_;  // one entry per distinct EPC
  std::uint64_t reads_ = 0;
};

using wire::IsoTime;

}  // namespace cli
