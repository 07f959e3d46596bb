#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "link/serial.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

const std::uint8_t kIdentify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};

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
    serial.SetReplyLimitForTesting(300);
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
  reply.push_back(0xEE);  // surplus in the same burst
  auto t = AnswerOnce(reply);
  EXPECT_TRUE(serial.SendAndWait(kIdentify, 7));
  t.join();
  EXPECT_EQ(serial.FrameState, 1);
  EXPECT_EQ(0, std::memcmp(serial.RxBuffer, IdentifyReply().data(), 41));
}

TEST_F(ExchangeTest, NoReplyFailsAtTheRealLimit) {
  serial.SetReplyLimitForTesting(TSerial::kReplyLimitMs);
  const auto start = Clock::now();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  const auto took = Clock::now() - start;
  // The limit is counted on a whole-millisecond clock, so it may end up to
  // a millisecond short of 2000 ms of real time.
  EXPECT_GE(took, std::chrono::milliseconds(1998));
  EXPECT_LT(took, std::chrono::milliseconds(4000));  // ended, not hung
  EXPECT_EQ(serial.FrameState, 2);
  EXPECT_EQ(peer.Read(7, 100).size(), 7u);  // the command did go out
}

TEST_F(ExchangeTest, ClosedPortWritesNothingAndTimesOut) {
  serial.Close();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  EXPECT_TRUE(peer.Read(1, 50).empty());
}

TEST_F(ExchangeTest, FirstExchangeStartsTheReceiverAndLaterOnesReuseIt) {
  EXPECT_FALSE(serial.ReceiverStarted());
  auto t = AnswerOnce(IdentifyReply());
  EXPECT_TRUE(serial.SendAndWait(kIdentify, 7));
  t.join();
  ASSERT_TRUE(serial.ReceiverStarted());
  const auto id = serial.ReceiverId();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));  // timeout
  EXPECT_EQ(peer.Read(7).size(), 7u);               // the unanswered command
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

TEST_F(ExchangeTest, PeerVanishingMidReplyFailsWithinTheLimitAndReopenWorks) {
  std::thread t([this] {
    if (peer.Read(7, 1000).size() == 7) {
      Bytes half = IdentifyReply();
      half.resize(20);
      peer.Write(half);
      peer.CloseAll();
    }
  });
  const auto start = Clock::now();
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));
  t.join();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  // Another exchange on the dead port fails quietly too.
  EXPECT_FALSE(serial.SendAndWait(kIdentify, 7));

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
