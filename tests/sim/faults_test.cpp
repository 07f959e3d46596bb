// SPDX-License-Identifier: Apache-2.0
// Faults and scripted replies as the client sees them on the line.
#include <algorithm>
#include <map>
#include <set>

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

// Exactly what the client receives for the EPC read under each fault (a
// delay of 0 ms: the reply as it is). Every fault of the list must be here.
std::map<sim::Fault, Bytes> FaultedEpcReplies() {
  Bytes noisy = Hex("55 AA 00 7C FF");
  noisy.insert(noisy.end(), kEpcReply.begin(), kEpcReply.end());
  Bytes wrongSum = kEpcReply;
  ++wrongSum.back();
  return {
      {sim::Fault::NoReply, {}},
      {sim::Fault::Status01, WithStatus(0x01)},
      {sim::Fault::Status02, WithStatus(0x02)},
      {sim::Fault::NoiseBeforeHeader, noisy},
      {sim::Fault::CutShort, Bytes(kEpcReply.begin(), kEpcReply.begin() + 10)},
      {sim::Fault::WrongChecksum, wrongSum},
      {sim::Fault::Delay, kEpcReply},
  };
}

TEST_F(SimLine, EachFaultShapesTheReplyUntilCleared) {
  const auto expected = FaultedEpcReplies();
  for (const sim::Fault fault : sim::kAllFaults) {
    const std::string name = sim::FaultName(fault);
    const auto found = expected.find(fault);
    if (found == expected.end()) {
      ADD_FAILURE() << name << ": no expected reply for this fault";
      continue;
    }
    const Bytes& wire = found->second;
    reader_->SetFault(fault);
    for (int round = 0; round < 2; ++round) {  // stays until cleared
      Send(kEpcRead);
      EXPECT_EQ(ToHex(Read(wire.size())), ToHex(wire)) << name;
      EXPECT_TRUE(Read(1, wire.empty() ? 200ms : 50ms).empty()) << name << ": nothing more";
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
  // Every fault has a name of its own that reads back as that fault.
  std::set<std::string> names = {sim::FaultName(sim::Fault::None)};
  EXPECT_EQ(sim::ParseFaultName("none"), sim::Fault::None);
  for (const sim::Fault fault : sim::kAllFaults) {
    const std::string name = sim::FaultName(fault);
    EXPECT_TRUE(names.insert(name).second) << name << " named twice";
    EXPECT_EQ(sim::ParseFaultName(name), fault) << name;
  }
  EXPECT_EQ(std::count(sim::kAllFaults.begin(), sim::kAllFaults.end(), sim::Fault::None), 0);
}

// Scripted replies stand in for the reader's own: exactly the given bytes,
// one per command, whatever the command and its address.
TEST_F(SimLine, ScriptedRepliesAnswerTheNextCommandsExactly) {
  const Bytes odd = Hex("CC 01 00 12 00 02 AA");  // a reply shape the reader never sends
  const Bytes bare = Hex("CC");
  reader_->ReplyNextWith(odd);
  reader_->ReplyNextWith(bare);
  Send(kEpcRead);
  EXPECT_EQ(ToHex(Read(odd.size())), ToHex(odd));
  Send(WithChecksum(Hex("7C 09 00 99 32 00")));  // another address, unknown command
  EXPECT_EQ(ToHex(Read(bare.size())), ToHex(bare));
  EXPECT_TRUE(Read(1, 50ms).empty());
  EXPECT_EQ(ToHex(Exchange(kEpcRead)), ToHex(kEpcReply)) << "the script is used up";
  WaitForReplies(3);
  EXPECT_EQ(reader_->RepliesSent(), 3u);
}

TEST_F(SimLine, ScriptedReplyLeavesTheCommandUndoneAndFaultsAside) {
  // A scripted parameter write is not carried out.
  sim::ParameterBlock block = sim::DefaultParameters();
  block[0] = 0x14;
  Bytes write = Hex("7C 01 00 81 31 1C");
  write.insert(write.end(), block.begin(), block.end());
  const Bytes refused = WithChecksum(Hex("CC 01 00 81 01 00"));
  reader_->ReplyNextWith(refused);
  EXPECT_EQ(ToHex(Exchange(WithChecksum(write))), ToHex(refused));
  EXPECT_EQ(reader_->Parameters(), sim::DefaultParameters());

  // No fault touches a scripted reply, nor does it use up the fault's count.
  reader_->SetFault(sim::Fault::WrongChecksum, 0, 1);
  reader_->ReplyNextWith(kEpcReply);
  EXPECT_EQ(ToHex(Exchange(kEpcRead)), ToHex(kEpcReply));
  Bytes wrongSum = kEpcReply;
  ++wrongSum.back();
  EXPECT_EQ(ToHex(Exchange(kEpcRead)), ToHex(wrongSum));
  EXPECT_EQ(ToHex(Exchange(kEpcRead)), ToHex(kEpcReply));

  // Empty bytes: that command goes unanswered, the next one is answered.
  reader_->ReplyNextWith({});
  Send(kEpcRead);
  EXPECT_TRUE(Read(1, 200ms).empty());
  EXPECT_EQ(ToHex(Exchange(kEpcRead)), ToHex(kEpcReply));
}

}  // namespace
}  // namespace simtest
