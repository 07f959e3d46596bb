// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a run of inventory reads keeps: one row per distinct EPC (its read
// count, first and last sighting), nothing per read, so memory grows only
// with the number of distinct tags however long the run. The tag table and
// uhfctl's --unique both count with it; it takes rounds as any consumer.
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader/inventory.h"
#include "reader/round.h"

namespace reader {

struct EpcRow {
  std::string epc;          // compact upper-case hexadecimal
  std::uint64_t count = 0;  // reads of it
  WallClock::time_point firstSeen, lastSeen;
};

class EpcTally : public RoundSink {
 public:
  // Every read of the round; always taken.
  bool Take(const Round& round) override;
  // One sighting of an EPC; its row's number (rows are numbered in order
  // of first sighting, from 0, so a new EPC gets Distinct() - 1).
  std::size_t Add(const std::string& epc, WallClock::time_point at);
  std::size_t Add(const TagRecord& record, WallClock::time_point at);
  void Reset();

  std::size_t Distinct() const { return rows_.size(); }
  std::uint64_t Reads() const { return reads_; }
  // In order of first sighting.
  const std::vector<EpcRow>& Rows() const { return rows_; }
  const EpcRow& Row(std::size_t row) const { return rows_[row]; }

 private:
  std::vector<EpcRow> rows_;
  std::unordered_map<std::string, std::size_t> index_;
  std::uint64_t reads_ = 0;
};

}  // namespace reader
