// SPDX-License-Identifier: Apache-2.0
// A long mixed run against the virtual reader: every command, with faults
// injected at random from a fixed seed. Every exchange must end in its time,
// give the outcome its fault implies, and a reply must be exactly the one
// the reader gave to the command just sent: nothing from an earlier exchange
// may stand in for it, not even a late reply that lands after the next
// exchange began.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "common/temp_config_home.h"
#include "link/serial.h"
#include "reader/address_security.h"
#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/parameters.h"
#include "reader/tag_memory.h"
#include "sim/reader_state.h"
#include "sim/virtual_reader.h"
using reader::BuildEncrypt;
using reader::BuildEpcRead;
using reader::BuildIdentify;
using reader::BuildParameterRead;
using reader::BuildParameterWrite;
using reader::BuildSetAddressTo;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

constexpr int kExchanges = 5000;
constexpr int kLimitMs = 400;
constexpr int kRoomMs = 300;  // above a time bound, for a loaded machine and sanitizers
constexpr int kShortDelayMs = 20;
// Longer than the limit: the reply lands about 100 ms into the next exchange.
constexpr int kLongDelayMs = kLimitMs + 100;
constexpr int kCommands = 9;

struct Command {
  CommandFrame frame;
  ReplyRule rule = ReplyRule::LengthByte;
};

template <typename Condition>
void WaitFor(Condition done, int limitMs) {
  const auto until = Clock::now() + milliseconds(limitMs);
  while (!done() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
}

Command PickCommand(int which, int bank, const sim::ReaderState& reader) {
  switch (which) {
    case 0: return {BuildIdentify()};
    case 1: return {BuildParameterRead(1)};
    case 2: return {BuildParameterWrite(1, reader.parameters)};
    case 3: return {BuildEpcRead(1)};
    case 4: return {BuildMemoryReadWords(1, static_cast<reader::Bank>(bank), 2, 2)};
    case 5: return {BuildMemoryWriteWords(1, reader::Bank::User, 3, {0x0A, 0x0B, 0x0C, 0x0D})};
    case 6: return {BuildInventory(1), ReplyRule::RecordCount};
    case 7: return {BuildSetAddressTo(1, 0x0001)};
    default: return {BuildEncrypt(1)};
  }
}

// What an exchange must end with: the reply as assembled (noise before the
// header is not part of it), or nothing.
std::optional<Bytes> ExpectedReply(sim::Fault fault, bool longDelay,
                                   const std::optional<Bytes>& answer) {
  if (!answer || longDelay) return std::nullopt;
  switch (fault) {
    case sim::Fault::NoReply:
    case sim::Fault::CutShort:
    case sim::Fault::Status02: return std::nullopt;
    default: break;
  }
  Bytes line = sim::ApplyFault(fault, *answer);
  while (!line.empty() && line.front() != 0xCC) line.erase(line.begin());
  return line;
}

TEST(Soak, MixedCommandsAndFaults) {
  TempConfigHome home;
  sim::Options options;
  options.paced = false;
  sim::VirtualReader reader(options);
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(reader.PublishAsCom(1));
  TSerial serial;
  ASSERT_TRUE(serial.Open(1, 9600));
  serial.SetReplyLimitForTesting(kLimitMs);
  // A twin of the reader's state, fed the same commands in the same order,
  // tells what each reply must be.
  sim::ReaderState twin;
  twin.address = options.address;
  twin.version = options.version;
  twin.SetTagCount(options.tagCount);

  std::mt19937 rng(20261215);
  int mismatches = 0, lateLanded = 0, banksRead[4] = {};
  // The command code of a reply still on its way from the last exchange.
  std::optional<std::uint8_t> lateCode;
  std::uint64_t lateRepliesBefore = 0;
  for (int i = 0; i < kExchanges && mismatches <= 5; ++i) {
    int which = static_cast<int>(rng() % kCommands);
    const int bank = static_cast<int>(rng() % 4);
    // About one exchange in twenty gets a fault, except the one a late reply
    // will land in: it must simply get its own reply.
    bool faulty = rng() % 20 == 0;
    auto fault = faulty ? sim::kAllFaults[rng() % sim::kAllFaults.size()] : sim::Fault::None;
    bool longDelay = fault == sim::Fault::Delay && rng() % 2 == 0;
    if (lateCode) {
      // A late reply with the command code of the next command could not be
      // told from its real reply (the code is all that ties a reply to its
      // command), so the next command always has another code.
      while (PickCommand(which, bank, twin).frame.bytes[3] == *lateCode)
        which = (which + 1) % kCommands;
      faulty = false;
      fault = sim::Fault::None;
      longDelay = false;
    }
    const Command cmd = PickCommand(which, bank, twin);
    if (which == 4) ++banksRead[bank];
    const Bytes frame(cmd.frame.Bytes().begin(), cmd.frame.Bytes().end());
    const auto expected = ExpectedReply(fault, longDelay, sim::AnswerCommand(twin, frame));
    if (faulty) reader.SetFault(fault, longDelay ? kLongDelayMs : kShortDelayMs, 1);
    const auto repliesBefore = reader.RepliesSent();
    // The late reply of the last exchange has not been written yet: it will
    // land in this one, after its purge.
    if (lateCode && repliesBefore == lateRepliesBefore) ++lateLanded;

    const auto start = Clock::now();
    const bool ok = serial.SendAndWait(cmd.frame.data(), cmd.frame.count, cmd.rule);
    const auto took = Clock::now() - start;

    bool right = ok == expected.has_value();
    if (ok && right)
      right = Bytes(serial.RxBuffer, serial.RxBuffer + expected->size()) == *expected;
    // Both sides of the time limit (the whole-millisecond clock may end it
    // up to a millisecond early); nothing here writes long.
    if (!ok && (took < milliseconds(kLimitMs - 1) || took > milliseconds(kLimitMs + kRoomMs)))
      right = false;
    if (!right) {
      ++mismatches;
      ADD_FAILURE() << "exchange " << i << " command " << std::hex << int(frame[3])
                    << " reply code " << int(serial.RxBuffer[3]) << std::dec << " fault "
                    << sim::FaultName(fault) << (longDelay ? " (long)" : "") << " ok " << ok
                    << " after " << std::chrono::duration_cast<milliseconds>(took).count() << " ms";
    }
    reader.ClearFault();

    lateCode.reset();
    if (longDelay) {
      // Go straight on: the late reply must meet the next exchange.
      lateCode = frame[3];
      lateRepliesBefore = repliesBefore;
    } else if (!ok && fault != sim::Fault::NoReply) {
      // A cut-short or refused reply went out at once; let it reach the
      // queue so that the next exchange's purge takes it.
      WaitFor([&] { return reader.RepliesSent() > repliesBefore; }, 1000);
      WaitFor([&] { return serial.InQueue() > 0; }, 100);
    }
  }
  std::printf(
      "soak: %d exchanges, %d late replies landed in the next exchange, banks read %d %d %d %d\n",
      kExchanges, lateLanded, banksRead[0], banksRead[1], banksRead[2], banksRead[3]);
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(lateLanded, 0);
  for (int b = 0; b < 4; ++b) EXPECT_GT(banksRead[b], 0) << "bank " << b;
  serial.Close();
  reader.Stop();
}

}  // namespace
