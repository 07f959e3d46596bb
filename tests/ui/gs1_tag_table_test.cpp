// SPDX-License-Identifier: Apache-2.0
// The tag table's GS1 identity column: decoded once per tag, shown, sorted
// and matched by the filter.
#include <gtest/gtest.h>

#include "ui/tagtable/tag_tally.h"
#include "wire/checksum.h"

namespace {

reader::TagRecord Record(std::vector<std::uint8_t> epc) {
  epc.push_back(0xC8);  // the byte the reader adds after the EPC
  return {epc};
}

TEST(Gs1TagTable, RowsCarryTheIdentityAndTheFilterMatchesIt) {
  ui::tagtable::TagTally tally;
  const auto now = ui::tagtable::MonoClock::now();
  tally.Add({Record({0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40, 0x00, 0x00, 0x1A, 0x85}),
             Record({0xE2, 0x80, 0x11, 0x60, 0x20, 0x00, 0x55, 0xE1, 0xA8, 0xB5, 0x00, 0x1D})},
            ui::tagtable::WallClock::now(), now);
  auto rows = tally.View({}, now);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].identity, "urn:epc:id:sgtin:0614141.812345.6789");
  EXPECT_EQ(rows[1].identity, "urn:epc:raw:96.xE2801160200055E1A8B5001D");

  rows = tally.View({"sgtin:0614141"}, now);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].epc, "3074257BF7194E4000001A85");
  EXPECT_EQ(tally.View({"urn:epc:raw"}, now).size(), 1u);
  EXPECT_EQ(tally.View({"^E280"}, now).size(), 1u);  // the EPC's prefix as before
  // Ordered by identity: "urn:epc:id:..." before "urn:epc:raw:...".
  EXPECT_EQ(tally.View({"", ui::tagtable::Column::Identity, false}, now)[0].epc,
            "3074257BF7194E4000001A85");
}

}  // namespace
