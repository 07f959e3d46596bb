// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "link/serial.h"
#include "link/trace_writer.h"
#include "port/loopback.h"
#include "test_support.h"
#include "wire/checksum.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

const std::uint8_t kIdentify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
const std::uint8_t kReadParameters[] = {0x7C, 0x01, 0x00, 0x81, 0x32, 0x00, 0xD0};
// Room above a time bound for a loaded machine and sanitizers.
constexpr int kRoomMs = 300;
// The shortened reply limit of most tests here.
constexpr int kTestLimitMs = 300;

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes IdentifyReply() {
  Bytes r = {0xCC, 0x01, 0x00, 0x82, 0x00, 34};
  for (int i = 0; i < 34; ++i) r.push_back(static_cast<unsigned char>(0x30 + i % 10));
  r.push_back(0x00);
  return r;  // 41 bytes
}

class ExchangeTest : public ::testing::Test {
 protected:
  TempConfigHome home;
  PtyPeer peer;
  TSerial serial;
  void SetUp() override {
    home.MapCom(1, peer.slave());
    ASSERT_TRUE(serial.Open(1, 9600));
    serial.SetReplyLimitForTesting(kTestLimitMs);
  }
  // Answers the next 7-byte command with reply, in one burst.
  std::thread AnswerOnce(Bytes reply) {
    return std::thread([this, reply] {
      if (peer.Read(7, 1000).size() == 7) peer.Write(reply);
    });
  }
};

TEST_F(ExchangeTest, BurstReplyCompletesAndSurplusIsKept) {
  Bytes reply = IdentifyReply();
  reply.push_back(0xEE);  // surplus in the same burst, so in the last pass
  auto t = AnswerOnce(reply);
  EXPECT_TRUE(serial.SendAndWait(kIdentify, 7));
  t.join();
  EXPECT_EQ(serial.FrameState, 1);
  EXPECT_EQ(serial.RxCount, 42);
  EXPECT_EQ(Bytes(serial.RxBuffer, serial.RxBuffer + 43), Concat(reply, {0x00}));
}

TEST_F(ExchangeTest, NoReplyFailsAtTheRealLimit) {
  serial.SetReplyLimitForTesting(TSerial::kReplyLimitMs);
  const auto start = Clock::now();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  const auto took = Clock::now() - start;
  // The limit is counted on a whole-millisecond clock, so it may end up to
  // a millisecond short of 2000 ms of real time.
  EXPECT_GE(took, std::chrono::milliseconds(1998));
  EXPECT_LT(took, std::chrono::milliseconds(2000 + kRoomMs));
  EXPECT_EQ(serial.FrameState, 2);
  EXPECT_EQ(peer.Read(7, 100).size(), 7u);  // the command did go out
}

// A program told to stop abandons the wait from another thread: the
// exchange ends at once, and later ones send nothing.
TEST_F(ExchangeTest, AbandonedExchangesEndAtOnceAndSendNothingMore) {
  serial.SetReplyLimitForTesting(60000);
  std::thread stopper([&] {
    peer.Read(7, 10000);  // the command went out: the exchange waits
    serial.AbandonExchanges();
  });
  const auto start = Clock::now();
  EXPECT_EQ(serial.Exchange(kIdentify, 7).outcome, exchange::Outcome::NoReply);
  stopper.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));  // far below the limit
  EXPECT_EQ(serial.Exchange(kIdentify, 7).outcome, exchange::Outcome::NoReply);
  EXPECT_TRUE(peer.Read(7, 200).empty());
}

// No reply can come to a frame that did not go out whole, so there is
// nothing to wait for.
TEST_F(ExchangeTest, FrameNotWrittenWholeFailsAtOnce) {
  serial.SetReplyLimitForTesting(TSerial::kReplyLimitMs);
  struct Case {
    const char* name;
    std::function<void(PtyPeer&)> arrange;
    int writeWaitMs;  // what the failed write itself may take
    exchange::Outcome outcome;
  };
  const Case cases[] = {
      {"closed port", [&](PtyPeer&) { serial.Close(); }, 0, exchange::Outcome::PortClosed},
      {"line hung up", [](PtyPeer& line) { line.CloseAll(); }, 0, exchange::Outcome::PortLost},
      // Nobody reads the line: the write gives up after its own limit.
      {"line full",
       [&](PtyPeer&) {
         const Bytes block(4096, 0x55);
         for (int i = 0; i < 100 && serial.Send(block.data(), 4096) == 4096; ++i) {
         }
       },
       TSerial::kSendLimitMs, exchange::Outcome::NotWritten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPeer line;
    home.MapCom(1, line.slave());
    serial.Close();
    ASSERT_TRUE(serial.Open(1, 9600));
    c.arrange(line);
    const auto start = Clock::now();
    const exchange::Result result = serial.Exchange(kIdentify, 7);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_FALSE(result.Replied());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(c.writeWaitMs + kRoomMs));
    EXPECT_EQ(serial.FrameState, 2);
  }
}

TEST_F(ExchangeTest, FirstExchangeStartsTheReceiverAndLaterOnesReuseIt) {
  EXPECT_FALSE(serial.ReceiverStarted());
  auto t = AnswerOnce(IdentifyReply());
  EXPECT_TRUE(serial.SendAndWait(kIdentify, 7));
  t.join();
  ASSERT_TRUE(serial.ReceiverStarted());
  const auto id = serial.ReceiverId();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));  // timeout
  EXPECT_EQ(peer.Read(7).size(), 7u);              // the unanswered command
  auto t2 = AnswerOnce(IdentifyReply());
  EXPECT_TRUE(serial.SendAndWait(kIdentify, 7));
  t2.join();
  EXPECT_EQ(serial.ReceiverId(), id);
}

TEST_F(ExchangeTest, LateBytesNeverReachTheNextReply) {
  auto t = AnswerOnce(IdentifyReply());
  ASSERT_TRUE(serial.SendAndWait(kIdentify, 7));
  t.join();
  // A whole second reply arrives between exchanges, and another one right
  // after a failed exchange: neither may be taken as the next reply.
  peer.Write(IdentifyReply());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  peer.Write(IdentifyReply());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  EXPECT_EQ(serial.RxBuffer[0], 0);
}

// A reply to the same command that comes after its exchange gave up, once
// the next exchange has sent: only time tells the two apart, so the link
// lets the line settle before sending again, and counts what it discards.
TEST_F(ExchangeTest, ALateReplyIsNotTakenForTheNextSameCommand) {
  std::thread silent([this] { peer.Read(7, 1000); });
  const exchange::Result first = serial.Exchange(kIdentify, 7);
  silent.join();
  ASSERT_EQ(first.outcome, exchange::Outcome::NoReply);
  // First's reply, 100 ms after it gave up; the second command goes
  // unanswered.
  std::thread late([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.Write(IdentifyReply());
    peer.Read(7, 2000);
  });
  const exchange::Result second = serial.Exchange(kIdentify, 7);
  late.join();
  EXPECT_EQ(second.outcome, exchange::Outcome::NoReply);
  EXPECT_EQ(second.lateBytes, 41);
  EXPECT_EQ(second.arrived, 0);

  // A reader that answers again is heard again, after a settle bounded by
  // the reply limit.
  auto t = AnswerOnce(IdentifyReply());
  const auto start = Clock::now();
  const exchange::Result third = serial.Exchange(kIdentify, 7);
  t.join();
  EXPECT_TRUE(third.Replied());
  EXPECT_EQ(third.lateBytes, 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTestLimitMs + kRoomMs));
}

// The reader echoes the command code at reply position 3. A reply to an
// earlier command that lands after the next exchange began (after its
// purge) is dropped whole, and the real reply still counts.
TEST_F(ExchangeTest, ReplyToAnotherCommandIsDroppedAndTheRealOneCounts) {
  // 0x81 read: the late identification reply, then the real one, both in
  // the exchange; the stray's data holds a forged 0x81 reply.
  Bytes late = IdentifyReply();
  const Bytes forged = {0xCC, 0x01, 0x00, 0x81, 0x00, 0x00, 0xB2};
  std::copy(forged.begin(), forged.end(), late.begin() + 10);
  Bytes real = {0xCC, 0x01, 0x00, 0x81, 0x01, 0x02, 0xAA, 0xBB, 0x00};
  real.back() = FrameChecksum(real.data(), 8);
  std::thread t([&] {
    if (peer.Read(7, 1000).size() != 7) return;
    peer.Write(late);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    peer.Write(real);
  });
  EXPECT_TRUE(serial.SendAndWait(kReadParameters, 7));
  t.join();
  EXPECT_EQ(serial.RxCount, 9);
  EXPECT_EQ(Bytes(serial.RxBuffer, serial.RxBuffer + 50), Concat(real, Bytes(41, 0)));

  // Only the stray arrives: the exchange runs into its limit.
  auto t2 = AnswerOnce(IdentifyReply());
  EXPECT_FALSE(serial.SendAndWait(kReadParameters, 7));
  t2.join();
  EXPECT_EQ(serial.RxBuffer[0], 0);
}

TEST_F(ExchangeTest, PeerVanishingMidReplyFailsWithinTheLimitAndReopenWorks) {
  serial.SetReplyLimitForTesting(TSerial::kReplyLimitMs);
  std::thread t([this] {
    if (peer.Read(7, 1000).size() == 7) {
      Bytes half = IdentifyReply();
      half.resize(20);
      peer.Write(half);
      peer.CloseAll();
    }
  });
  const auto start = Clock::now();
  const exchange::Result lost = serial.Exchange(kIdentify, 7);
  t.join();
  // Noticed within the exchange, long before the 2000 ms limit.
  EXPECT_EQ(lost.outcome, exchange::Outcome::PortLost);
  EXPECT_LE(lost.reply.size(), 20);  // the kernel may drop what was in flight at the hang-up
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kRoomMs));
  EXPECT_TRUE(serial.PortLost());
  // Another exchange on the dead port fails too, at once.
  const auto again = Clock::now();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(kRoomMs));

  PtyPeer back;
  home.MapCom(1, back.slave());
  serial.Close();
  ASSERT_TRUE(serial.Open(1, 9600));
  std::thread t2([&] {
    if (back.Read(7, 1000).size() == 7) back.Write(IdentifyReply());
  });
  EXPECT_TRUE(serial.SendAndWait(kIdentify, 7));
  t2.join();
}

TEST_F(ExchangeTest, ReplyCutShortTimesOut) {
  Bytes cut = IdentifyReply();
  cut.resize(30);
  auto t = AnswerOnce(cut);
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  t.join();
}

}  // namespace

namespace {

// Records every tap event.
struct RecordingTap : exchange::Tap {
  std::vector<exchange::TapEvent::Kind> kinds;
  std::vector<Bytes> bytes;
  std::vector<exchange::Outcome> outcomes;
  unsigned lineErrors = 0;
  void OnFrame(const exchange::TapEvent& e) override {
    kinds.push_back(e.kind);
    lineErrors |= e.lineErrors;
    bytes.emplace_back(e.bytes.begin(), e.bytes.end());
    outcomes.push_back(e.outcome);
  }
};

}  // namespace

TEST_F(ExchangeTest, TapSeesEveryFrameStrayAndFailure) {
  using Kind = exchange::TapEvent::Kind;
  RecordingTap tap;
  serial.AddTap(&tap);
  const Bytes encryptReply = {0xCC, 0x01, 0x00, 0x30, 0x00, 0x00, 0x03};
  auto t = AnswerOnce(Concat(encryptReply, IdentifyReply()));  // a stray, then the reply
  const exchange::Result r = serial.Exchange(kIdentify, 7);
  t.join();
  ASSERT_TRUE(r.Replied());
  EXPECT_EQ(r.strayReplies, 1);
  EXPECT_EQ(r.reply.size(), 41);
  EXPECT_EQ((std::vector<Kind>{Kind::Command, Kind::Stray, Kind::Reply}), tap.kinds);
  EXPECT_EQ(tap.bytes[0], Bytes(kIdentify, kIdentify + 7));
  EXPECT_EQ(tap.bytes[2], IdentifyReply());

  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));  // nobody answers
  EXPECT_EQ(tap.kinds.back(), Kind::Failure);
  EXPECT_EQ(tap.outcomes.back(), exchange::Outcome::NoReply);

  serial.RemoveTap(&tap);
  const auto seen = tap.kinds.size();
  serial.SendAndWait(kIdentify, 7);
  EXPECT_EQ(tap.kinds.size(), seen);
}

namespace {

// Bytes lost or garbled on the wire are no frame, but the frame tap shows
// that they happened, between the command and the exchange's end.
TEST(ExchangeLineErrors, LineErrorsReachTheTapAsTheirOwnRow) {
  using Kind = exchange::TapEvent::Kind;
  std::unique_ptr<port::Port> device;
  port::RegisterLoopback("sim:noisy", [&](std::unique_ptr<port::Port> end) {
    device = std::move(end);
    return true;
  });
  TSerial serial;
  ASSERT_TRUE(serial.Open("sim:noisy", 9600));
  ASSERT_TRUE(device);
  serial.SetReplyLimitForTesting(50);
  RecordingTap tap;
  serial.AddTap(&tap);

  ASSERT_TRUE(port::DisturbLoopback(*device, port::kOverrun | port::kFraming));
  EXPECT_FALSE(serial.Exchange(kIdentify, 7).Replied());
  EXPECT_EQ((std::vector<Kind>{Kind::Command, Kind::LineError, Kind::Failure}), tap.kinds);
  EXPECT_EQ(tap.lineErrors, port::kOverrun | port::kFraming);

  // Taken once: a quiet line adds no row to the next exchange.
  EXPECT_FALSE(serial.Exchange(kIdentify, 7).Replied());
  EXPECT_EQ(tap.kinds.size(), 5u);
  serial.RemoveTap(&tap);
  port::UnregisterLoopback("sim:noisy");
}

TEST(ExchangeLineErrors, TraceNamesEachError) {
  exchange::TapEvent e;
  e.kind = exchange::TapEvent::Kind::LineError;
  e.lineErrors = port::kOverrun | port::kParity | port::kInputOverflow;
  EXPECT_EQ(exchange::TraceText(e, 12.5, false).substr(10),
            " --- line errors: overrun, parity, input queue overflow");
}

}  // namespace
