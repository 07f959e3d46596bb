// SPDX-License-Identifier: Apache-2.0
// Exchanges against the virtual reader, replies paced at the line rate and
// sent in one burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "test_support.h"
#include "wire/checksum.h"

namespace {

TEST(VirtualReaderExchange, IdentificationPacedAndInOneBurst) {
  TempConfigHome home;
  for (const bool paced : {true, false}) {
    SCOPED_TRACE(paced ? "paced" : "burst");
    sim::Options options;
    options.paced = paced;
    sim::VirtualReader reader(options);
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(reader.PublishAsCom(1));
    TSerial serial;
    ASSERT_TRUE(serial.Open(1, 9600));

    const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
    ASSERT_TRUE(serial.SendAndWait(identify, 7));
    EXPECT_EQ(serial.RxCount, 41);  // L = 34: complete with the 41st byte
    EXPECT_EQ(serial.RxBuffer[5], 34);
    EXPECT_EQ(0, std::memcmp(serial.RxBuffer + 25, "V1.02", 5));
    EXPECT_EQ(0, std::memcmp(serial.RxBuffer + 35, "00001", 5));
    ASSERT_EQ(reader.ReceivedFrames().size(), 1u);
    EXPECT_EQ(reader.ReceivedFrames()[0], std::vector<std::uint8_t>(identify, identify + 7));
  }
}

// The inventory reply ends with its own checksum after the N * R record
// bytes; the exchange takes it too, so nothing of the reply is left to land
// in the next exchange (where a checksum of 0xCC would pass for a header).
// A reader that answers at once: the reply may be whole before the write
// returns, yet no reply is stamped before its command.
TEST(VirtualReaderExchange, NoReplyIsStampedBeforeItsCommand) {
  struct Stamps : exchange::Tap {
    std::vector<exchange::Clock::time_point> at;
    void OnFrame(const exchange::TapEvent& e) override { at.push_back(e.at); }
  } stamps;
  sim::Options options;
  options.paced = false;
  sim::VirtualReader reader(options);
  ASSERT_TRUE(reader.StartInProcess("sim:stamps"));
  TSerial serial;
  ASSERT_TRUE(serial.Open("sim:stamps", 9600));
  serial.AddTap(&stamps);
  const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
  for (int i = 0; i < 300; ++i) {
    const exchange::Result r = serial.Exchange(identify, 7);
    ASSERT_TRUE(r.Replied());
    ASSERT_GE(r.roundTrip.count(), 0) << "exchange " << i;
  }
  EXPECT_TRUE(std::is_sorted(stamps.at.begin(), stamps.at.end()));
  serial.RemoveTap(&stamps);
}

TEST(VirtualReaderExchange, InventoryTakesTheWholeReplyBackToBack) {
  TempConfigHome home;
  sim::VirtualReader reader;  // paced at the line rate
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(reader.PublishAsCom(1));
  reader.SetTagCount(16);
  TSerial serial;
  ASSERT_TRUE(serial.Open(1, 9600));

  const std::uint8_t inventory[] = {0x7C, 0x01, 0x00, 0x11, 0x32, 0x00, 0x40};
  constexpr int kBytes = 8 + 16 * 14;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(serial.SendAndWait(inventory, 7, ReplyRule::RecordCount));
    EXPECT_EQ(serial.RxCount, kBytes);
    EXPECT_EQ(FrameChecksum(serial.RxBuffer, kBytes), 0);  // checksum included
    EXPECT_EQ(serial.InQueue(), 0);
  }
}

// The result counts every byte that came off the line and keeps the first
// ones, also when they never became a reply: garbage, and more of it than
// is kept.
TEST(VirtualReaderExchange, BytesThatArrivedAreKeptEvenWithoutAReply) {
  sim::VirtualReader reader({.paced = false});
  ASSERT_TRUE(reader.Start());
  TSerial serial;
  ASSERT_TRUE(serial.Open(reader.SlavePath(), 9600));
  serial.SetReplyLimitForTesting(300);
  const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};

  std::vector<std::uint8_t> garbage(40);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(0x30 + i);
  reader.ReplyNextWith(garbage);
  const exchange::Result noise = serial.Exchange(identify, 7);
  EXPECT_EQ(noise.outcome, exchange::Outcome::NoReply);
  EXPECT_EQ(noise.reply.size(), 0);
  EXPECT_EQ(noise.arrived, 40);
  EXPECT_TRUE(std::equal(noise.firstArrived.begin(), noise.firstArrived.end(), garbage.begin()));

  reader.ReplyNextWith({});  // silence
  const exchange::Result silent = serial.Exchange(identify, 7);
  EXPECT_EQ(silent.outcome, exchange::Outcome::NoReply);
  EXPECT_EQ(silent.arrived, 0);

  const exchange::Result reply = serial.Exchange(identify, 7);
  ASSERT_EQ(reply.outcome, exchange::Outcome::Reply);
  EXPECT_EQ(reply.arrived, 41);
  EXPECT_EQ(reply.firstArrived[0], 0xCC);
}

}  // namespace
