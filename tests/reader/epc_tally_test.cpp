// SPDX-License-Identifier: Apache-2.0
// The EPC tally keeps one row per distinct EPC however long it runs.
#include "reader/epc_tally.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EpcTally, GrowsOnlyWithDistinctTags) {
  reader::EpcTally tally;
  const auto t0 = reader::WallClock::now();
  constexpr int kReads = 200000, kTags = 37;
  for (int i = 0; i < kReads; ++i) {
    tally.Add("EPC" + std::to_string(i * 7 % kTags), t0 + std::chrono::milliseconds(i));
    ASSERT_LE(tally.Distinct(), static_cast<std::size_t>(kTags));
  }
  EXPECT_EQ(tally.Reads(), static_cast<std::uint64_t>(kReads));
  const auto rows = tally.Rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTags));
  EXPECT_EQ(rows[0].epc, "EPC0");
  EXPECT_EQ(rows[1].epc, "EPC7");  // order of first sighting
  std::uint64_t total = 0;
  for (const auto& row : rows) total += row.count;
  EXPECT_EQ(total, static_cast<std::uint64_t>(kReads));
  EXPECT_EQ(rows[0].firstSeen, t0);
  EXPECT_EQ(rows[0].lastSeen, t0 + std::chrono::milliseconds((kReads - 1) / kTags * kTags));
}

// A record counts by its EPC alone, as compact hexadecimal: the same tag
// with another extra byte is the same row.
TEST(EpcTally, RecordsCountByTheirEpc) {
  reader::EpcTally tally;
  const auto t0 = reader::WallClock::now();
  EXPECT_EQ(tally.Add(reader::TagRecord{{0xE2, 0x00, 0x0A, 0x5A}}, t0), 0u);
  EXPECT_EQ(tally.Add(reader::TagRecord{{0x30, 0x01, 0x5A}}, t0), 1u);
  EXPECT_EQ(tally.Add(reader::TagRecord{{0xE2, 0x00, 0x0A, 0x11}}, t0), 0u);
  EXPECT_EQ(tally.Row(0).epc, "E2000A");
  EXPECT_EQ(tally.Row(0).count, 2u);
  EXPECT_EQ(tally.Row(1).epc, "3001");
  tally.Reset();
  EXPECT_EQ(tally.Distinct(), 0u);
  EXPECT_EQ(tally.Reads(), 0u);
  EXPECT_EQ(tally.Add("3001", t0), 0u);
}

}  // namespace
