// SPDX-License-Identifier: Apache-2.0
// inventory --unique keeps one row per distinct EPC however long it runs;
// a full field (255 tags, the most one reply counts) is listed whole.
#include "cli_fixture.h"

namespace {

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
  EXPECT_NE(r.err.find("20000 reads, 20 distinct tags"), std::string::npos) << r.err;
}

TEST_F(CliReaderTest, AFullFieldIsListedWhole) {
  for (const int tags : {100, 255}) {
    SCOPED_TRACE(tags);
    reader.SetTagCount(tags);
    auto r = Cli({"--address", "1", "inventory"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), static_cast<std::size_t>(tags));
    r = Cli({"--address", "1", "inventory", "--rounds", "2", "--interval", "0", "--unique"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), static_cast<std::size_t>(tags));
    EXPECT_NE(
        r.err.find(std::to_string(2 * tags) + " reads, " + std::to_string(tags) + " distinct tags"),
        std::string::npos)
        << r.err;
  }
}

}  // namespace
