/*
 * Hand-built replies with one field changed at a time show that a read counts as complete only
 * when the status byte at position 4 is zero and the length byte at position 5 covers the data
 * needed.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "reader/parameters.h"
#include "reader/tag_memory.h"
#include "wire/reply_fields.h"

namespace {

TEST(ReplyFields, StatusAndReach) {
  std::uint8_t reply[1024] = {0xCC, 0x01, 0x00, 0x81, 0x00, 27};
  EXPECT_TRUE(wire::ReplySucceeded(reply));
  EXPECT_TRUE(wire::ReplyReaches(reply, 32));  // positions 6..32 are the 27 data bytes
  EXPECT_FALSE(wire::ReplyReaches(reply, 33));
  EXPECT_TRUE(ParameterReadSucceeded(reply));

  reply[5] = 26;  // the password's low byte did not arrive
  EXPECT_FALSE(ParameterReadSucceeded(reply));
  // Longer than the 27 needed, so the failures below come from the status alone.
  reply[5] = 28;
  for (std::uint8_t status : {0x01, 0x02, 0xFF}) {
    reply[4] = status;
    EXPECT_FALSE(wire::ReplySucceeded(reply));
    EXPECT_FALSE(ParameterReadSucceeded(reply));
  }
}

TEST(ReplyFields, TagReadsNeedEveryShownByte) {
  std::uint8_t reply[1024] = {0xCC, 0x01, 0x00, 0x10, 0x00, 13};  // count byte + 12 EPC bytes
  EXPECT_TRUE(EpcReplyComplete(reply));
  reply[5] = 12;
  EXPECT_FALSE(EpcReplyComplete(reply));

  reply[5] = 1 + 4;  // word count + 4 bytes
  EXPECT_TRUE(MemoryReplyComplete(reply, 4));
  EXPECT_FALSE(MemoryReplyComplete(reply, 6));
  // Length 5 still covers four bytes, so the status alone fails the memory check.
  reply[4] = 0x01;
  EXPECT_FALSE(EpcReplyComplete(reply));
  EXPECT_FALSE(MemoryReplyComplete(reply, 4));
}

}  // namespace
