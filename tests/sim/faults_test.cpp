// Faults as the client sees them on the line.
#include "sim_line.h"

namespace simtest {
namespace {

const Bytes kEpcRead = WithChecksum(Hex("7C 01 00 10 32 00"));
const Bytes kEpcReply =
    WithChecksum(Hex("CC 01 00 10 00 0D 0C E2 00 30 16 94 27 00 00 00 00 10 01"));

Bytes WithStatus(std::uint8_t status) {
  Bytes reply = kEpcReply;
  reply.pop_back();
  reply[4] = status;
  return WithChecksum(reply);
}

struct FaultCase {
  sim::Fault fault;
  Bytes wire;  // exactly what the client receives
};

TEST_F(SimLine, EachFaultShapesTheReplyUntilCleared) {
  Bytes noisy = Hex("55 AA 00 7C FF");
  noisy.insert(noisy.end(), kEpcReply.begin(), kEpcReply.end());
  Bytes wrongSum = kEpcReply;
  ++wrongSum.back();
  const FaultCase cases[] = {
      {sim::Fault::NoReply, {}},
      {sim::Fault::Status01, WithStatus(0x01)},
      {sim::Fault::Status02, WithStatus(0x02)},
      {sim::Fault::NoiseBeforeHeader, noisy},
      {sim::Fault::CutShort, Bytes(kEpcReply.begin(), kEpcReply.begin() + 10)},
      {sim::Fault::WrongChecksum, wrongSum},
  };
  for (const auto& c : cases) {
    const std::string name = sim::FaultName(c.fault);
    reader_->SetFault(c.fault);
    for (int round = 0; round < 2; ++round) {  // stays until cleared
      Send(kEpcRead);
      EXPECT_EQ(ToHex(Read(c.wire.size())), ToHex(c.wire)) << name;
      EXPECT_TRUE(Read(1, c.wire.empty() ? 200ms : 50ms).empty()) << name << ": nothing more";
    }
    reader_->ClearFault();
    EXPECT_EQ(ToHex(Exchange(kEpcRead)), ToHex(kEpcReply)) << name << " cleared";
  }
}

TEST_F(SimLine, FaultWithCountAppliesToThatManyReplies) {
  reader_->SetFault(sim::Fault::Status01, 0, 2);
  EXPECT_EQ(Exchange(kEpcRead), WithStatus(0x01));
  Send(WithChecksum(Hex("7C 02 00 10 32 00")));  // ignored frames do not count
  EXPECT_EQ(Exchange(kEpcRead), WithStatus(0x01));
  EXPECT_EQ(Exchange(kEpcRead), kEpcReply);
}

TEST_F(SimLine, DelayHoldsTheReplyBack) {
  reader_->SetFault(sim::Fault::Delay, 150);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(Exchange(kEpcRead), kEpcReply);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 150ms);
  WaitForReplies(1);
  EXPECT_GE(reader_->LastReplyEnd() - sent, 150ms);
}

TEST(SimFaultNames, ParseNameAndDelay) {
  const std::tuple<const char*, bool, sim::Fault, int> cases[] = {
      {"noreply", true, sim::Fault::NoReply, 0},
      {"delay:300", true, sim::Fault::Delay, 300},
      {"status02", true, sim::Fault::Status02, 0},
      {"cutshort", true, sim::Fault::CutShort, 0},
      {"delay:", false, {}, 0},
      {"delay:3x", false, {}, 0},
      {"late", false, {}, 0},
  };
  for (const auto& [text, ok, fault, ms] : cases) {
    const auto request = sim::ParseFaultRequest(text);
    ASSERT_EQ(request.has_value(), ok) << text;
    if (!ok) continue;
    EXPECT_EQ(request->fault, fault) << text;
    EXPECT_EQ(request->delayMs, ms) << text;
  }
  for (int f = 0; f <= static_cast<int>(sim::Fault::Status02); ++f) {
    const auto fault = static_cast<sim::Fault>(f);
    EXPECT_EQ(sim::ParseFaultName(sim::FaultName(fault)), fault);
  }
}

}  // namespace
}  // namespace simtest
