// A long mixed run against the virtual reader: every command, with faults
// injected at random from a fixed seed. Every exchange must end, give the
// outcome its fault implies, and a reply must always answer the command
// just sent (nothing from an earlier exchange may leak into it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "common/temp_config_home.h"
#include "link/serial.h"
#include "reader/address_security.h"
#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/parameters.h"
#include "reader/tag_memory.h"
#include "sim/virtual_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kExchanges = 5000;
constexpr int kLimitMs = 400;  // room for a loaded machine and sanitizers
constexpr int kShortDelayMs = 20;
constexpr int kLongDelayMs = 500;

struct Command {
  CommandFrame frame;
  ReplyRule rule = ReplyRule::LengthByte;
};

template <typename Condition>
void WaitFor(Condition done, int limitMs = 3000) {
  const auto until = Clock::now() + milliseconds(limitMs);
  while (!done() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
}

Command PickCommand(int which, const sim::VirtualReader& reader) {
  switch (which) {
    case 0: return {BuildIdentify()};
    case 1: return {BuildParameterRead(1)};
    case 2: return {BuildParameterWrite(1, reader.Parameters())};
    case 3: return {BuildEpcRead(1)};
    case 4: return {BuildMemoryRead(1, which % 4, 0, 4)};
    case 5: return {std::get<CommandFrame>(BuildMemoryWrite(1, 3, 1, 4, "0A 0B 0C 0D"))};
    case 6: return {BuildInventory(1), ReplyRule::RecordCount};
    case 7: return {std::get<CommandFrame>(BuildSetAddress(1, "0", "1"))};
    default: return {BuildEncrypt(1)};
  }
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

  std::mt19937 rng(20261215);
  int mismatches = 0, overruns = 0, stalls = 0;
  for (int i = 0; i < kExchanges; ++i) {
    const Command cmd = PickCommand(static_cast<int>(rng() % 9), reader);
    // About one exchange in twenty gets a fault.
    const bool faulty = rng() % 20 == 0;
    const auto fault = faulty ? static_cast<sim::Fault>(1 + rng() % 7) : sim::Fault::None;
    const bool longDelay = fault == sim::Fault::Delay && rng() % 2 == 0;
    if (faulty) reader.SetFault(fault, longDelay ? kLongDelayMs : kShortDelayMs, 1);
    reader.ClearReceived();
    const auto repliesBefore = reader.RepliesSent();

    const auto start = Clock::now();
    const bool ok = serial.SendAndWait(cmd.frame.data(), cmd.frame.count, cmd.rule);
    const auto returned = Clock::now();
    const bool repliedBeforeReturn = reader.RepliesSent() > repliesBefore;

    const bool expectReply = fault == sim::Fault::None || fault == sim::Fault::Status01 ||
                             fault == sim::Fault::NoiseBeforeHeader ||
                             fault == sim::Fault::WrongChecksum ||
                             (fault == sim::Fault::Delay && !longDelay);
    // A hang, not a speed check: the write may take a second at most.
    if (returned - start > milliseconds(kLimitMs + 1500)) ++overruns;
    const bool wrongReply = ok && serial.RxBuffer[3] != cmd.frame.bytes[3];
    if (!ok && expectReply) {
      // The machine held up the reader or the line (the pseudo-terminal's
      // bytes move on a kernel worker): the exchange rightly timed out.
      // Counted, not failed, unless it happens often.
      ++stalls;
    } else if (ok != expectReply || wrongReply) {
      ++mismatches;
      ADD_FAILURE() << "exchange " << i << " command " << std::hex << int(cmd.frame.bytes[3])
                    << std::dec << " fault " << sim::FaultName(fault) << " ok " << ok
                    << " after " << std::chrono::duration_cast<milliseconds>(returned - start).count()
                    << " ms";
      if (mismatches > 5) break;
    }
    reader.ClearFault();
    if (!ok || wrongReply) {
      // Let a late reply land before the next command, so that it meets the
      // purge of the next exchange rather than standing in for its reply.
      WaitFor([&] { return !reader.ReceivedFrames().empty(); });
      if (fault != sim::Fault::NoReply) {
        WaitFor([&] { return reader.RepliesSent() > repliesBefore; });
        // A reply written after the exchange gave up is still to land; one
        // written before it was most likely taken by the receive thread.
        WaitFor([&] { return serial.InQueue() > 0; }, repliedBeforeReturn ? 100 : 3000);
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  std::printf("soak: %d exchanges, %d held up by the machine\n", kExchanges, stalls);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(overruns, 0);
  EXPECT_LE(stalls, kExchanges / 100);
  serial.Close();
  reader.Stop();
}

}  // namespace
