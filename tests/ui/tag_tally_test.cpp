// SPDX-License-Identifier: Apache-2.0
// The tag table's counts: counting, order, filter, the read rate and the CSV.
#include "ui/tagtable/tag_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui::tagtable::Column;
using ui::tagtable::MonoClock;
using ui::tagtable::WallClock;

// A record of the given EPC bytes, the extra byte after them and a dummy
// checksum-free tail as the decoder hands it (the record's checksum is off).
reader::TagRecord Record(std::vector<std::uint8_t> epc, std::uint8_t extra = 0x5A) {
  epc.push_back(extra);
  return {epc};
}

const reader::TagRecord kA = Record({0xE2, 0x00, 0x00, 0x01});
const reader::TagRecord kB = Record({0xE2, 0x00, 0x00, 0x02});
const reader::TagRecord kC = Record({0x30, 0x00, 0xE2, 0x00});

const WallClock::time_point kWall0 = WallClock::time_point{} + 1'700'000'000s;
const MonoClock::time_point kMono0 = MonoClock::time_point{} + 100'000s;

std::vector<std::string> Epcs(const std::vector<ui::tagtable::TagView>& rows) {
  std::vector<std::string> epcs;
  for (const auto& r : rows) epcs.push_back(r.epc);
  return epcs;
}

TEST(TagTally, CountsPerDistinctEpc) {
  ui::tagtable::TagTally tally;
  tally.Add({kA, kB}, kWall0, kMono0);
  tally.Add({kB}, kWall0 + 1s, kMono0 + 1s);
  // The same EPC with another extra byte is the same tag.
  tally.Add({Record({0xE2, 0x00, 0x00, 0x01}, 0x11), kC}, kWall0 + 2s, kMono0 + 2s);
  for (int i = 0; i < 1000; ++i) tally.Add({kA}, kWall0 + 3s, kMono0 + 3s);

  EXPECT_EQ(tally.Distinct(), 3u);
  EXPECT_EQ(tally.Reads(), 1005u);
  const auto rows = tally.View({}, kMono0 + 3s);
  ASSERT_EQ(Epcs(rows), (std::vector<std::string>{"E2000001", "E2000002", "3000E200"}));
  EXPECT_EQ(rows[0].reads, 1002u);
  EXPECT_EQ(rows[0].firstSeen, kWall0);
  EXPECT_EQ(rows[0].lastSeen, kWall0 + 3s);
  EXPECT_EQ(rows[1].reads, 2u);
  EXPECT_EQ(rows[1].lastSeen, kWall0 + 1s);

  tally.Reset();
  EXPECT_EQ(tally.Distinct(), 0u);
  EXPECT_EQ(tally.Reads(), 0u);
  EXPECT_TRUE(tally.View({}, kMono0).empty());
}

TEST(TagTally, OrderByEveryColumnTiesByFirstSighting) {
  ui::tagtable::TagTally tally;
  tally.Add({kB}, kWall0, kMono0);                // B: 1 read, last at 0 s
  tally.Add({kA, kC}, kWall0 + 1s, kMono0 + 1s);  // A: 3 reads
  tally.Add({kA, kC}, kWall0 + 2s, kMono0 + 2s);  // C: 2 reads, last at 2 s
  tally.Add({kA}, kWall0 + 3s, kMono0 + 3s);
  const auto now = kMono0 + 3s;
  using V = std::vector<std::string>;
  const std::string a = "E2000001", b = "E2000002", c = "3000E200";
  const struct {
    Column column;
    bool descending;
    V order;
  } cases[] = {
      {Column::FirstSeen, false, {b, a, c}}, {Column::FirstSeen, true, {c, a, b}},
      {Column::Epc, false, {c, a, b}},       {Column::Reads, true, {a, c, b}},
      {Column::Reads, false, {b, c, a}},     {Column::LastSeen, true, {a, c, b}},
      {Column::Rate, true, {a, c, b}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(k.column)) + (k.descending ? " desc" : " asc"));
    EXPECT_EQ(Epcs(tally.View({"", k.column, k.descending}, now)), k.order);
  }
  // Equal counts keep the order of first sighting, whichever direction.
  ui::tagtable::TagTally ties;
  ties.Add({kC, kA, kB}, kWall0, kMono0);
  EXPECT_EQ(Epcs(ties.View({"", Column::Reads, false}, kMono0)), (V{c, a, b}));
}

TEST(TagTally, FilterBySubstringOrPrefix) {
  const struct {
    const char* filter;
    bool matches;
  } cases[] = {
      {"", true},      {"e2", true},    {"E2 00 00 01", true}, {"0001", true},
      {"00 00", true}, {"^E200", true}, {"^ e2 00", true},     {"^0001", false},
      {"0003", false}, {"zz", false},   {"^", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.filter);
    EXPECT_EQ(ui::tagtable::Matches("E2000001", k.filter), k.matches);
  }
  ui::tagtable::TagTally tally;
  tally.Add({kA, kB, kC}, kWall0, kMono0);
  EXPECT_EQ(Epcs(tally.View({"^e2"}, kMono0)), (std::vector<std::string>{"E2000001", "E2000002"}));
  EXPECT_EQ(Epcs(tally.View({"e2"}, kMono0)).size(), 3u) << "a part anywhere";
}

TEST(TagTally, ReadsPerSecondOverTheLastTenSeconds) {
  ui::tagtable::TagTally tally;
  for (int i = 0; i < 20; ++i) tally.Add({kA}, kWall0, kMono0);  // 20 reads in second 0
  tally.Add({kA}, kWall0, kMono0 + 5s);                          // 1 read in second 5
  auto rate = [&](std::chrono::seconds at) {
    return tally.View({}, kMono0 + at)[0].readsPerSecond;
  };
  EXPECT_DOUBLE_EQ(rate(0s), 2.0);
  EXPECT_DOUBLE_EQ(rate(9s), 2.1);
  EXPECT_DOUBLE_EQ(rate(10s), 0.1) << "second 0 has left the window";
  EXPECT_DOUBLE_EQ(rate(15s), 0.0);
  // After a long gap the old seconds count no more.
  tally.Add({kA}, kWall0, kMono0 + 40s);
  EXPECT_DOUBLE_EQ(rate(40s), 0.1);
  EXPECT_EQ(tally.View({}, kMono0 + 40s)[0].reads, 22u);
}

TEST(TagTally, CsvFieldsAndTimes) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"E2000001", "E2000001"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\n", "\"lf\n\""},
  };
  for (const auto& k : cases) EXPECT_EQ(ui::tagtable::CsvField(k.text), k.field) << k.text;

  EXPECT_EQ(ui::tagtable::IsoTime(WallClock::time_point{} + 1'700'000'000'123ms),
            "2023-11-14T22:13:20.123Z");
  // uhfctl's columns (the rate is the view's alone), CRLF line ends.
  ui::tagtable::TagView row{"E2000001",      3,   kWall0,
                            kWall0 + 1500ms, 0.3, "urn:epc:raw:32.xE2000001"};
  EXPECT_EQ(ui::tagtable::Csv({row}),
            "epc,count,first_seen,last_seen,uri\r\n"
            "E2000001,3,2023-11-14T22:13:20.000Z,2023-11-14T22:13:21.500Z,"
            "urn:epc:raw:32.xE2000001\r\n");
}

}  // namespace
