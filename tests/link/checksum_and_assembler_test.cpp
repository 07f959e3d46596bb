/*
 * Checks the checksum function on worked frames, then drives the reply assembler one byte at a
 * time, as a serial line would deliver them. Each assembler test calls ResetReply first, which
 * also picks the rule for where a reply ends, then feeds bytes and watches FrameState, RxBuffer
 * and RxCount. The streams cover noise, a rejected header, surplus bytes and replies larger than
 * the buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wire/checksum.h"
#include "link/reply_assembler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sum is the two's complement of the low byte of the total: the first frame adds up to 0x32E,
// and 0x100 - 0x2E = 0xD2. The empty frame may pass a null pointer with length 0 and must give 0.
TEST(FrameChecksum, WorkedExamples) {
  struct Case { Bytes frame; std::uint8_t sum; };
  const Case cases[] = {
      {{0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00}, 0xD2},
      {{0x7C, 0x01, 0x00, 0x81, 0x32, 0x00}, 0xD0},
      {{0x7C, 0x01, 0x00, 0x10, 0x32, 0x00}, 0x41},
      {{0x7C, 0x01, 0x00, 0x12, 0x32, 0x03, 0x01, 0x02, 0x02}, 0x37},
      {{}, 0x00},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameChecksum(c.frame.data(), static_cast<int>(c.frame.size())), c.sum);
}

// Builds six header bytes, length data bytes and one closing byte, so length + 7 in all. The
// closing 0x5A is not computed from the frame; the assembler is expected to complete on the count
// alone.
Bytes Reply(std::uint8_t status, int length) {
  Bytes r = {0xCC, 0x01, 0x00, 0x82, status, static_cast<std::uint8_t>(length)};
  for (int i = 0; i < length; ++i) r.push_back(static_cast<std::uint8_t>(i + 1));
  r.push_back(0x5A);
  return r;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReplyAssembler, ByteStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    int completesAfter;  // bytes fed when FrameState turns 1; 0 = never
    int headerAt;        // stream index of the accepted 0xCC
  };
  const Bytes noise = {0x00, 0x7C, 0xFF, 0x33};
  const Case cases[] = {
      {"empty reply", {0xCC, 0x01, 0x00, 0x81, 0x00, 0x00, 0xB2}, 7, 0},
      {"noise first", Concat(noise, Reply(0, 3)), 4 + 10, 4},
      {"status 02 never assembles", Reply(2, 0), 0, -1},
      // CC 00 00 00 CC: the fifth byte is rejected and not taken as a header;
      // the hunt resumes at the next byte, which starts the real reply.
      {"rejected fifth CC", Concat({0xCC, 0x00, 0x00, 0x00, 0xCC}, Reply(1, 2)), 5 + 9, 5},
      {"L = 34", Reply(0, 34), 41, 0},
      {"L = 255", Reply(0, 255), 262, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TReplyAssembler a;
    a.ResetReply();
    int completedAt = 0;
    for (size_t i = 0; i < c.stream.size(); ++i) {
      a.FeedByte(c.stream[i]);
      // FrameState stays 1 once set, so only the first sighting is recorded; + 1 turns the index
      // into a byte count.
      if (!completedAt && a.FrameState == 1) completedAt = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(completedAt, c.completesAfter);
    if (c.headerAt >= 0) {
      const size_t len = c.stream.size() - c.headerAt;
      EXPECT_EQ(0, std::memcmp(a.RxBuffer, c.stream.data() + c.headerAt, len));
    }
  }
}

TEST(ReplyAssembler, SurplusIsStoredAndStateStays) {
  TReplyAssembler a;
  a.ResetReply();
  Bytes s = Reply(0, 2);
  s.insert(s.end(), {0xAA, 0xBB});
  for (auto b : s) a.FeedByte(b);
  EXPECT_EQ(a.FrameState, 1);
  // The reply fills indexes 0 to 8 (2 + 7 bytes), so the surplus starts at 9.
  EXPECT_EQ(a.RxBuffer[9], 0xAA);
  EXPECT_EQ(a.RxBuffer[10], 0xBB);
}

TEST(ReplyAssembler, NeverWritesOutsideTheBuffer) {
  TReplyAssembler a;
  a.ResetReply(ReplyRule::RecordCount);
  // 255 records of 255 bytes would need 65 032 bytes; feed far more than fits.
  a.FeedByte(0xCC);
  for (int i = 0; i < 3; ++i) a.FeedByte(0);
  a.FeedByte(0);
  a.FeedByte(0xFF);
  a.FeedByte(0xFF);
  // Only 5007 bytes are fed in total, so FrameState 1 cannot come from reaching the record total.
  for (int i = 0; i < 5000; ++i) a.FeedByte(0x11);
  EXPECT_EQ(a.FrameState, 1);
  EXPECT_LE(a.RxCount, TReplyAssembler::kRxBufferSize + 1);
}

TEST(ReplyAssembler, RecordRuleWaitsForEveryRecordByte) {
  // N = 2 records of R = 5 bytes: complete after 7 + 10 bytes, not N + 7.
  const Bytes inv = {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x05,
                     0x11, 0x22, 0x33, 0x44, 0x9A, 0x55, 0x66, 0x77, 0x88, 0x00};
  TReplyAssembler a;
  a.ResetReply(ReplyRule::RecordCount);
  int completedAt = 0;
  for (size_t i = 0; i < inv.size(); ++i) {
    a.FeedByte(inv[i]);
    if (!completedAt && a.FrameState == 1) completedAt = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(completedAt, 17);

  // The plain rule stops at N + 7 = 9 bytes.
  a.ResetReply(ReplyRule::LengthByte);
  // The same assembler is reused, so the reset must clear the finished state or completion would
  // show at byte 1.
  completedAt = 0;
  for (size_t i = 0; i < inv.size(); ++i) {
    a.FeedByte(inv[i]);
    if (!completedAt && a.FrameState == 1) completedAt = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(completedAt, 9);
}

}  // namespace
