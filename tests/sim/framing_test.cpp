// SPDX-License-Identifier: Apache-2.0
// Which frames the reader takes: its own address or broadcast, a correct
// checksum, a known command; resynchronising on the next header.
#include "sim/command_parser.h"
#include "sim_line.h"

namespace simtest {
namespace {

TEST_F(SimLine, AnswersOwnAndBroadcastAddressOnly) {
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 82 32 00")))), ToHex(IdentReply(1)));
  Send(WithChecksum(Hex("7C 02 00 82 32 00")));  // another reader's
  Send(WithChecksum(Hex("7C 01 01 82 32 00")));  // high byte differs
  ExpectOnlyProbeAnswered();
  // Ignored frames were still read correctly off the line.
  EXPECT_EQ(reader_->ReceivedFrames().size(), 4u);
}

TEST_F(SimLine, BadChecksumAndNoiseAreSkipped) {
  // Noise ending in a stray 7C, a frame with a wrong checksum, a frame cut
  // off, then a good one. The stray 7C starts a long bogus frame that only
  // the idle line gives up; the good frame inside it is still found.
  Send(Hex("00 11 7C"));
  Send(Hex("7C 01 00 81 32 00 D1"));
  Send(Hex("7C 01 00 81"));
  Send(kIdentify);
  EXPECT_EQ(ToHex(Read(41)), ToHex(IdentReply(1)));
  EXPECT_TRUE(Read(1, 50ms).empty());
  ASSERT_EQ(reader_->ReceivedFrames().size(), 1u);
  EXPECT_EQ(reader_->ReceivedFrames()[0], kIdentify);
}

TEST_F(SimLine, UnknownCommandIsIgnored) {
  Send(WithChecksum(Hex("7C 01 00 99 32 00")));
  Send(WithChecksum(Hex("7C 01 00 10 31 00")));  // known code, wrong access byte
  ExpectOnlyProbeAnswered();
}

TEST_F(SimLine, SetAddressTakesEffectForTheNextFrame) {
  // The reply still comes from the old address.
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 82 31 02 03 02")))),
            ToHex(WithChecksum(Hex("CC 01 00 82 00 00"))));
  EXPECT_EQ(reader_->Address(), 0x0203);
  Send(WithChecksum(Hex("7C 01 00 81 32 00")));  // old address: ignored
  ExpectOnlyProbeAnswered(0x0203);               // reports "00515"
  EXPECT_EQ(Exchange(WithChecksum(Hex("7C 03 02 30 31 00"))),
            WithChecksum(Hex("CC 03 02 30 00 00")));
}

TEST(SimCommandParser, FramesSplitAcrossReadsAndBackToBack) {
  std::vector<Bytes> frames;
  sim::CommandParser parser([&](const Bytes& f) { frames.push_back(f); });
  const Bytes stream = WithChecksum(Hex("7C 01 00 12 32 03 01 02 02"));
  for (std::uint8_t b : stream) parser.Feed(&b, 1);
  const Bytes two = [&] {
    Bytes both = kIdentify;
    both.insert(both.end(), stream.begin(), stream.end());
    return both;
  }();
  parser.Feed(two.data(), static_cast<int>(two.size()));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], stream);
  EXPECT_EQ(frames[1], kIdentify);
  EXPECT_FALSE(parser.HasPartialFrame());

  // A stray 7C claims a length of 0x32 bytes; once the line is idle the
  // frame behind it is taken.
  const Bytes stray = Hex("7C 7C 01 00 81 32 00 D0");
  parser.Feed(stray.data(), static_cast<int>(stray.size()));
  EXPECT_EQ(frames.size(), 3u);
  parser.DropStalledFrame();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[3], Hex("7C 01 00 81 32 00 D0"));
  EXPECT_FALSE(parser.HasPartialFrame());
}

}  // namespace
}  // namespace simtest
