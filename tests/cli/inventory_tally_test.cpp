// The inventory keeps one row per distinct EPC however long it runs.
#include <atomic>

#include "cli/inventory_tally.h"
#include "cli_fixture.h"

namespace {

// Feeds the tally many reads of few tags and checks that it grows with distinct EPCs, not with
// reads, while counts, order and times stay right. The last test checks the same through the whole
// command.
TEST(InventoryTally, GrowsOnlyWithDistinctTags) {
  cli::InventoryTally tally;
  const auto t0 = cli::WallClock::now();
  constexpr int kReads = 200000, kTags = 37;
  for (int i = 0; i < kReads; ++i) {
    // 7 and 37 share no factor, so the first 37 reads meet each tag once, in the order 0, 7, 14
    // and so on.
    tally.Add("EPC" + std::to_string(i * 7 % kTags), t0 + std::chrono::milliseconds(i));
    ASSERT_LE(tally.size(), static_cast<std::size_t>(kTags));
  }
  EXPECT_EQ(tally.reads(), static_cast<std::uint64_t>(kReads));
  const auto rows = tally.Rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTags));
  EXPECT_EQ(rows[0].epc, "EPC0");
  EXPECT_EQ(rows[1].epc, "EPC7");  // order of first sighting
  std::uint64_t total = 0;
  for (const auto& row : rows) total += row.count;
  EXPECT_EQ(total, static_cast<std::uint64_t>(kReads));
  EXPECT_EQ(rows[0].firstSeen, t0);
  // EPC0 returns at each multiple of 37; the last below 200000 is 5405 x 37 = 199985.
  EXPECT_EQ(rows[0].lastSeen, t0 + std::chrono::milliseconds((kReads - 1) / kTags * kTags));
}

TEST(InventoryTally, TimesAreUtcWithMilliseconds) {
  EXPECT_EQ(cli::IsoTime(cli::WallClock::time_point(std::chrono::milliseconds(1714564800123))),
            "2024-05-01T12:00:00.123Z");
}

TEST_F(CliReaderTest, ALongWatchKeepsOneRowPerTag) {
  reader.SetTagCount(20);
  constexpr int kRounds = 1000;  // 20 000 reads
  const auto r = Cli({"--address", "1", "inventory", "--rounds", std::to_string(kRounds),
                      "--interval", "0", "--unique", "--csv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 21u);  // header and one row per tag
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find("," + std::to_string(kRounds) + ","), std::string::npos) << lines[i];
  // 1000 rounds of 20 tags: no round may be missed.
  EXPECT_NE(r.err.find("20000 reads, 20 distinct tags"), std::string::npos) << r.err;
}

}  // namespace
