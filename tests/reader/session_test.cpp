// SPDX-License-Identifier: Apache-2.0
// Every reader operation from plain values, against the virtual reader:
// the frames it sends, the records it decodes, and each failure's outcome.
#include <gtest/gtest.h>

#include <functional>

#include "link/serial.h"
#include "reader/session.h"
#include "sim/virtual_reader.h"
#include "wire/frame.h"

namespace {

constexpr int kLimitMs = 400;  // room for a loaded machine and sanitizers

class SessionTest : public ::testing::Test {
 protected:
  sim::VirtualReader reader{[] {
    sim::Options o;
    o.paced = false;
    return o;
  }()};
  TSerial link;
  reader::Session session{link, 1};

  void SetUp() override {
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(link.Open(reader.SlavePath(), 9600));
    link.SetReplyLimitForTesting(kLimitMs);
  }
};

TEST_F(SessionTest, EveryOperationDecodesPlainRecords) {
  const auto id = session.Identify();
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value.version, "V1.02");
  EXPECT_EQ(id.value.address, 1);

  const auto params = session.ReadParameters();
  ASSERT_TRUE(params.ok());
  EXPECT_EQ(params.value, reader.Parameters());
  reader::ParameterBlock changed = params.value;
  changed[0] = 12;  // power
  EXPECT_TRUE(session.WriteParameters(changed).ok());
  EXPECT_EQ(reader.Parameters()[0], 12);

  const auto epc = session.ReadEpc();
  ASSERT_TRUE(epc.ok());
  EXPECT_EQ(epc.value.size(), 12u);
  const auto bank = reader.Bank(0, 1);  // tag 0, EPC bank
  EXPECT_EQ(epc.value, std::vector<std::uint8_t>(bank.begin() + 4, bank.begin() + 16));

  EXPECT_TRUE(session.WriteMemory(reader::Bank::User, 1, {0x0A, 0x0B, 0x0C, 0x0D}).ok());
  const auto user = session.ReadMemory(reader::Bank::User, 1, 2);
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(user.value, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));

  const auto tags = session.Inventory();
  ASSERT_TRUE(tags.ok());
  EXPECT_EQ(tags.value.size(), 3u);  // the reader's default field

  EXPECT_TRUE(session.Encrypt().ok());
  EXPECT_TRUE(session.SetBusAddress(0x0203).ok());
  EXPECT_EQ(reader.Address(), 0x0203);
  EXPECT_FALSE(session.Encrypt().ok());  // frames still carry the old address
  session.SetAddress(0x0203);
  EXPECT_TRUE(session.Encrypt().ok());
}

TEST_F(SessionTest, FailuresSayWhatHappened) {
  struct Case {
    sim::Fault fault;
    reader::Failure failure;
  } cases[] = {
      {sim::Fault::NoReply, reader::Failure::NoReply},
      {sim::Fault::Status01, reader::Failure::Refused},
      {sim::Fault::CutShort, reader::Failure::NoReply},
      {sim::Fault::Status02, reader::Failure::NoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::FaultName(c.fault));
    reader.SetFault(c.fault, 0, 1);
    EXPECT_EQ(session.ReadParameters().failure, c.failure);
    EXPECT_TRUE(session.ReadParameters().ok());  // the fault was for one reply
  }
  // Noise and a wrong checksum are taken in stride.
  for (sim::Fault fault : {sim::Fault::NoiseBeforeHeader, sim::Fault::WrongChecksum}) {
    reader.SetFault(fault, 0, 1);
    EXPECT_TRUE(session.ReadEpc().ok()) << sim::FaultName(fault);
  }
  reader.SetTagCount(0);
  EXPECT_EQ(session.ReadEpc().failure, reader::Failure::Refused);
  link.Close();
  EXPECT_EQ(session.Encrypt().failure, reader::Failure::PortClosed);
}

TEST_F(SessionTest, EachOutcomeCarriesItsOwnExchange) {
  // A refused memory read: the outcome holds the refusal's reply and the
  // words it asked for, whatever the caller does with the session next.
  reader.SetTagCount(0);
  const auto refused = session.ReadMemory(reader::Bank::Tid, 2, 4);
  ASSERT_EQ(refused.failure, reader::Failure::Refused);
  EXPECT_EQ(refused.exchange.outcome, exchange::Outcome::Reply);
  EXPECT_EQ(refused.exchange.reply.At(0), 0xCC);
  EXPECT_NE(refused.exchange.reply.At(wire::kStatusPosition), 0x00);
  ASSERT_TRUE(refused.memoryWords.has_value());
  EXPECT_EQ(refused.memoryWords->bank, reader::Bank::Tid);
  EXPECT_EQ(refused.memoryWords->first, 2);
  EXPECT_EQ(refused.memoryWords->count, 4);

  // An operation that asks for no tag memory carries no words; one that
  // got no reply says so in its exchange.
  reader.SetFault(sim::Fault::NoReply, 0, 1);
  const auto silent = session.ReadParameters();
  EXPECT_EQ(silent.failure, reader::Failure::NoReply);
  EXPECT_EQ(silent.exchange.outcome, exchange::Outcome::NoReply);
  EXPECT_FALSE(silent.memoryWords.has_value());

  // Worked out of another outcome, the exchange and words come along.
  const auto derived = refused.As<int>(reader::Failure::Incomplete, 7);
  EXPECT_EQ(derived.value, 7);
  EXPECT_EQ(derived.exchange.outcome, exchange::Outcome::Reply);
  EXPECT_EQ(derived.memoryWords->count, 4);
}

}  // namespace
