// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "wire/checksum.h"
#include "wire/reply_assembler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FrameChecksum, WorkedExamples) {
  struct Case {
    Bytes frame;
    std::uint8_t sum;
  };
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

Bytes Reply(std::uint8_t status, int length, std::uint8_t code = 0x82) {
  Bytes r = {0xCC, 0x01, 0x00, code, status, static_cast<std::uint8_t>(length)};
  for (int i = 0; i < length; ++i) r.push_back(static_cast<std::uint8_t>(i + 1));
  r.push_back(0x5A);
  return r;
}

// N records of R bytes, then the reply's checksum: 8 + N * R bytes.
Bytes InventoryReply(int n, int r, std::uint8_t fill = 0x11) {
  Bytes out = {
      0xCC, 0x01, 0x00, 0x11, 0x00, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(r)};
  out.insert(out.end(), static_cast<size_t>(n * r), fill);
  out.push_back(0xCC);  // a checksum may well look like a header
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReplyAssembler, ByteStreams) {
  constexpr int any = TReplyAssembler::kAnyCommand;
  struct Case {
    const char* name;
    Bytes stream;
    int completesAfter;  // bytes fed when FrameState turns 1; 0 = never
    int headerAt;        // stream index of the accepted 0xCC (the end:
                         // nothing kept; -1: buffer not checked)
    int expected = any;  // command code the reply must echo
    ReplyRule rule = ReplyRule::LengthByte;
  };
  const Bytes noise = {0x00, 0x7C, 0xFF, 0x33};
  // A stray reply whose data holds what looks like a whole reply to 0x81.
  Bytes forged = Reply(0, 12);
  const Bytes fake81 = {0xCC, 0x01, 0x00, 0x81, 0x00, 0x00, 0xB2};
  std::copy(fake81.begin(), fake81.end(), forged.begin() + 7);
  const Case cases[] = {
      {"empty reply", {0xCC, 0x01, 0x00, 0x81, 0x00, 0x00, 0xB2}, 7, 0},
      {"noise first", Concat(noise, Reply(0, 3)), 4 + 10, 4},
      {"status 02 never assembles", Reply(2, 0), 0, -1},
      // CC 00 00 00 CC: the fifth byte is rejected and not taken as a header;
      // the hunt resumes at the next byte, which starts the real reply.
      {"rejected fifth CC", Concat({0xCC, 0x00, 0x00, 0x00, 0xCC}, Reply(1, 2)), 5 + 9, 5},
      {"L = 34", Reply(0, 34), 41, 0},
      {"L = 255", Reply(0, 255), 262, 0},
      {"any code when none is expected", Reply(0, 2, 0x30), 9, 0},
      {"echoed code", Reply(1, 2, 0x81), 9, 0, 0x81},
      // Replies to another command are dropped whole, data and all, and
      // leave no trace in the buffer.
      {"stray reply first", Concat(Reply(0, 34), Reply(1, 2, 0x81)), 41 + 9, 41, 0x81},
      {"stray with a reply inside", Concat(forged, Reply(0, 1, 0x81)), 19 + 8, 19, 0x81},
      {"stray inventory first", Concat(InventoryReply(2, 5), Reply(0, 0, 0x30)), 18 + 7, 18, 0x30},
      {"stray before an inventory", Concat(Reply(0, 3), InventoryReply(2, 5)), 10 + 18, 10, 0x11,
       ReplyRule::RecordCount},
      // A stray whose status is not 00/01 was no reply: the hunt goes on
      // from its next byte, as for any rejected status.
      {"stray with bad status", Concat({0xCC, 0x01, 0x00, 0x82, 0x07}, Reply(0, 0, 0x12)), 5 + 7, 5,
       0x12},
      {"only strays", Concat(Reply(0, 2, 0x10), Reply(0, 2, 0x12)), 0, 18, 0x30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TReplyAssembler a;
    a.ResetReply(c.rule, c.expected);
    int completedAt = 0;
    for (size_t i = 0; i < c.stream.size(); ++i) {
      a.FeedByte(c.stream[i]);
      if (!completedAt && a.FrameState == 1) completedAt = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(completedAt, c.completesAfter);
    if (c.headerAt < 0) continue;
    Bytes want(400, 0);  // what follows the reply reads as 0
    std::copy(c.stream.begin() + c.headerAt, c.stream.end(), want.begin());
    EXPECT_EQ(Bytes(a.RxBuffer, a.RxBuffer + want.size()), want);
  }
}

TEST(ReplyAssembler, SurplusIsStoredAndStateStays) {
  TReplyAssembler a;
  a.ResetReply();
  Bytes s = Reply(0, 2);
  s.insert(s.end(), {0xAA, 0xBB});
  for (auto b : s) a.FeedByte(b);
  EXPECT_EQ(a.FrameState, 1);
  EXPECT_EQ(a.RxBuffer[9], 0xAA);
  EXPECT_EQ(a.RxBuffer[10], 0xBB);
}

TEST(ReplyAssembler, NeverWritesOutsideTheBuffer) {
  TReplyAssembler a;
  a.ResetReply(ReplyRule::RecordCount);
  // 255 records of 255 bytes fill the buffer; feed far more than that.
  a.FeedByte(0xCC);
  for (int i = 0; i < 3; ++i) a.FeedByte(0);
  a.FeedByte(0);
  a.FeedByte(0xFF);
  a.FeedByte(0xFF);
  for (int i = 0; i < TReplyAssembler::kRxBufferSize + 5000; ++i) a.FeedByte(0x11);
  EXPECT_EQ(a.FrameState, 1);
  EXPECT_LE(a.RxCount, TReplyAssembler::kRxBufferSize + 1);
}

TEST(ReplyAssembler, RecordRuleWaitsForTheChecksumAfterTheRecords) {
  // Complete after 8 + N * R bytes: the records, then the reply's checksum.
  struct Case {
    int n, r;
  };
  // The longest replies (a full field of 255 tags) are held whole.
  for (const Case c :
       {Case{0, 14}, Case{2, 5}, Case{16, 14}, Case{3, 0}, Case{100, 14}, Case{255, 255}}) {
    SCOPED_TRACE(testing::Message() << "N " << c.n << " R " << c.r);
    const Bytes inv = InventoryReply(c.n, c.r);
    TReplyAssembler a;
    a.ResetReply(ReplyRule::RecordCount, 0x11);
    int completedAt = 0;
    for (size_t i = 0; i < inv.size(); ++i) {
      a.FeedByte(inv[i]);
      if (!completedAt && a.FrameState == 1) completedAt = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(completedAt, 8 + c.n * c.r);
    EXPECT_EQ(a.RxBuffer[7 + c.n * c.r], 0xCC);
  }

  // The plain rule reads position 5 as L and stops at N + 7 = 9 bytes.
  TReplyAssembler a;
  a.ResetReply(ReplyRule::LengthByte);
  const Bytes inv = InventoryReply(2, 5);
  int completedAt = 0;
  for (size_t i = 0; i < inv.size(); ++i) {
    a.FeedByte(inv[i]);
    if (!completedAt && a.FrameState == 1) completedAt = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(completedAt, 9);
}

// What the receive thread waits for: never more bytes than the reply can
// still complete with (else a whole reply would wait for bytes that never
// come), and once the length fields are in, exactly the rest.
TEST(ReplyAssembler, LeastBytesToComeNeverOvershootsTheReply) {
  struct Case {
    const char* name;
    Bytes stream;
    ReplyRule rule;
    int expected;  // command code the reply must echo
  };
  const Case cases[] = {
      {"plain", Reply(0, 34), ReplyRule::LengthByte, 0x82},
      {"empty plain", Reply(0, 0), ReplyRule::LengthByte, 0x82},
      {"noise first", Concat({0x00, 0x7C, 0x13}, Reply(1, 3)), ReplyRule::LengthByte, 0x82},
      {"bad status first", Concat({0xCC, 1, 0, 0x82, 0x07}, Reply(0, 2)), ReplyRule::LengthByte,
       0x82},
      {"stray plain first", Concat(Reply(0, 5, 0x81), Reply(0, 4)), ReplyRule::LengthByte, 0x82},
      {"stray inventory first", Concat(InventoryReply(2, 5), Reply(0, 4)), ReplyRule::LengthByte,
       0x82},
      {"inventory", InventoryReply(3, 14), ReplyRule::RecordCount, 0x11},
      {"inventory of none", InventoryReply(0, 14), ReplyRule::RecordCount, 0x11},
      {"stray first, inventory", Concat(Reply(0, 3), InventoryReply(2, 14)), ReplyRule::RecordCount,
       0x11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the reply completes, fed byte by byte.
    TReplyAssembler whole;
    whole.ResetReply(c.rule, c.expected);
    int completesAt = 0;
    for (size_t i = 0; i < c.stream.size() && !completesAt; ++i) {
      whole.FeedByte(c.stream[i]);
      if (whole.FrameState == 1) completesAt = static_cast<int>(i) + 1;
    }
    ASSERT_GT(completesAt, 0);
    TReplyAssembler a;
    a.ResetReply(c.rule, c.expected);
    for (int fed = 0; fed < completesAt; ++fed) {
      const int least = a.LeastBytesToCome();
      EXPECT_GE(least, 1) << "after " << fed;
      EXPECT_LE(fed + least, completesAt) << "after " << fed;
      a.FeedByte(c.stream[static_cast<size_t>(fed)]);
    }
    EXPECT_EQ(a.LeastBytesToCome(), 0);
  }
  // Once the length is in, the rest exactly.
  TReplyAssembler a;
  a.ResetReply(ReplyRule::LengthByte, 0x82);
  const Bytes r = Reply(0, 34);
  for (int i = 0; i < 6; ++i) a.FeedByte(r[static_cast<size_t>(i)]);
  EXPECT_EQ(a.LeastBytesToCome(), 41 - 6);
}

}  // namespace
