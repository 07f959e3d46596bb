// SPDX-License-Identifier: Apache-2.0
// What came off the line during an exchange without a reply, classified the
// one way uhfctl and the window both put into words.
#include <gtest/gtest.h>

#include <vector>

#include "reader/reply_cause.h"

namespace {

using Kind = reader::MissingReply::Kind;
using Bytes = std::vector<std::uint8_t>;

TEST(ReplyCause, MissingReplyByWhatArrived) {
  const struct {
    const char* name;
    int arrived;
    Bytes first;
    Kind kind;
    int announced;
  } cases[] = {
      {"nothing", 0, {}, Kind::Silent, 0},
      {"half an identification", 20, {0xCC, 0x01, 0x00, 0x82, 0x00, 0x22}, Kind::Incomplete, 41},
      // Count 3 records of 14 bytes: 7 + 42 + 1.
      {"part of an inventory",
       30,
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x03, 0x0E},
       Kind::Incomplete,
       50},
      {"inventory before its record length",
       6,
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x03},
       Kind::Unassembled,
       0},
      {"reply before its length byte", 3, {0xCC, 0x01, 0x00}, Kind::Unassembled, 0},
      {"noise first", 20, {0x55, 0xCC, 0x01, 0x00, 0x82, 0x00, 0x22}, Kind::Unassembled, 0},
      // All of it came, yet the assembler made nothing of it (status 02).
      {"whole but refused", 7, {0xCC, 0x01, 0x00, 0x81, 0x02, 0x00, 0xB0}, Kind::Unassembled, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const reader::MissingReply m = reader::MissingReplyOf(c.arrived, c.first);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.arrived, c.arrived);
    EXPECT_EQ(m.announced, c.announced);
  }
}

TEST(ReplyCause, NoTagOnlyForTagOperationsAndChecksum) {
  EXPECT_TRUE(reader::NoTagInField(Bytes{0xCC, 0, 0, 0x10, 0x01, 0x00, 0x23}));
  EXPECT_TRUE(reader::NoTagInField(Bytes{0xCC, 0, 0, 0x12, 0x01, 0x00, 0x21}));
  EXPECT_FALSE(reader::NoTagInField(Bytes{0xCC, 0, 0, 0x81, 0x01, 0x00, 0xB2})) << "parameters";
  EXPECT_FALSE(reader::NoTagInField(Bytes{0xCC, 0, 0, 0x10, 0x00, 0x00, 0x24})) << "status 00";
  EXPECT_TRUE(reader::ChecksumAddsUp(Bytes{0xCC, 0, 0, 0x10, 0x01, 0x00, 0x23}));
  EXPECT_FALSE(reader::ChecksumAddsUp(Bytes{0xCC, 0, 0, 0x10, 0x01, 0x00, 0x24}));
}

}  // namespace
