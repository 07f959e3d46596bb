// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/channel_list.h"

#include <gtest/gtest.h>

// Item n of the channel list must read as channel n + 1, padded to two digits, at 860.50 plus n
// halves, so item 84 gives 85-902.50M.
TEST(ChannelList, TextsCarryNumberFrequencyAndLocaleSeparator) {
  struct Case {
    const char* separator;
    int item;
    const char* text;
  } cases[] = {
      {".", 0, "01-860.50M"},    {".", 1, "02-861.00M"},    {".", 84, "85-902.50M"},
      {".", 110, "111-915.50M"}, {".", 199, "200-960.00M"}, {",", 0, "01-860,50M"},
      {",", 1, "02-861,00M"},    {",", 110, "111-915,50M"}, {",", 199, "200-960,00M"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> table = ui::form_rules::ChannelListTexts(c.separator);
    // Stopping on a wrong size keeps the lookup of item 199 inside the table.
    ASSERT_EQ(table.size(), 200u);
    EXPECT_EQ(table[c.item], c.text) << "separator " << c.separator << " item " << c.item;
  }
}
