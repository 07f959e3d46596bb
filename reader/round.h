// SPDX-License-Identifier: Apache-2.0
#pragma once
// One inventory round as every consumer takes it: when it was read, from
// which bus address, its records, and each record's EPC and extra byte in
// hexadecimal. The hexadecimal is written once per round, the EPC's GS1
// identity decoded once on the first ask, however many consumers there are.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/inventory.h"

namespace reader {

using WallClock = std::chrono::system_clock;

struct RoundTag {
  TagRecord record;
  std::string epc;    // compact upper-case hexadecimal
  std::string extra;  // the byte after the EPC, ditto; empty for an empty record
};

class Round {
 public:
  Round(WallClock::time_point at, std::uint32_t address, std::vector<TagRecord> records);

  WallClock::time_point At() const { return at_; }
  std::uint32_t Address() const { return address_; }
  // In the order the reader sent them.
  const std::vector<RoundTag>& Tags() const { return tags_; }
  // Tag i's EPC as a GS1 pure identity URI (or its raw form).
  const std::string& Uri(std::size_t i) const;

 private:
  WallClock::time_point at_;
  std::uint32_t address_;
  std::vector<RoundTag> tags_;
  mutable std::vector<std::optional<std::string>> uris_;  // decoded when first asked
};

// A consumer of rounds: a printer, a tally, a publisher, the window's table.
class RoundSink {
 public:
  virtual ~RoundSink() = default;
  // One answered round. False when this consumer can take no more (it
  // tells why itself): the rounds end.
  virtual bool Take(const Round& round) = 0;
};

}  // namespace reader
