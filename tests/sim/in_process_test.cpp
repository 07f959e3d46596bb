// SPDX-License-Identifier: Apache-2.0
// The in-process line: port::Open("sim") hands a client a line to the
// reader, one client at a time, with no pseudo-terminal.
#include <algorithm>

#include "port/loopback.h"
#include "sim_line.h"

namespace simtest {
namespace {

std::unique_ptr<port::Port> OpenSim(const std::string& name, port::OpenError* error) {
  return port::Open(name, 9600, error);
}

Bytes Identify(port::Port& client) {
  EXPECT_EQ(client.Write(kIdentify.data(), 7, 1000), 7);
  return ReadPort(client, 41);
}

TEST(SimInProcess, OneClientAtATimeUntilStopped) {
  sim::VirtualReader reader(Unpaced());
  ASSERT_TRUE(reader.StartInProcess());
  EXPECT_EQ(reader.PortName(), "sim");
  EXPECT_EQ(reader.SlavePath(), "");
  port::OpenError error;
  auto first = OpenSim("sim", &error);
  ASSERT_TRUE(first) << port::Describe(error);
  EXPECT_EQ(ToHex(Identify(*first)), ToHex(IdentReply(1)));

  // A second client while the first one's end is there: busy.
  EXPECT_FALSE(OpenSim("sim", &error));
  EXPECT_EQ(error.failure, port::OpenFailure::Busy);

  // Once the first client has closed, the next one is served at once.
  first.reset();
  auto second = OpenSim("sim", &error);
  ASSERT_TRUE(second) << port::Describe(error);
  EXPECT_EQ(ToHex(Identify(*second)), ToHex(IdentReply(1)));
  EXPECT_EQ(reader.ReceivedFrames().size(), 2u);

  // Stop hangs the client up and withdraws the name.
  reader.Stop();
  EXPECT_EQ(second->WaitReadable(2000), port::WaitResult::HungUp);
  EXPECT_FALSE(OpenSim("sim", &error));
  EXPECT_EQ(error.failure, port::OpenFailure::NotFound);
}

TEST(SimInProcess, ReadersByNameAndOnAGivenLine) {
  sim::Options at2 = Unpaced();
  at2.address = 2;
  sim::VirtualReader one(Unpaced()), two(at2), taken(Unpaced());
  ASSERT_TRUE(one.StartInProcess());
  ASSERT_TRUE(two.StartInProcess("sim:two"));
  EXPECT_FALSE(taken.StartInProcess("sim")) << "another reader serves it";
  EXPECT_FALSE(taken.StartInProcess("COM1")) << "not an in-process name";
  auto toOne = OpenSim("sim", nullptr), toTwo = OpenSim("sim:two", nullptr);
  ASSERT_TRUE(toOne && toTwo);
  EXPECT_EQ(ToHex(Identify(*toTwo)), ToHex(IdentReply(2)));
  EXPECT_EQ(ToHex(Identify(*toOne)), ToHex(IdentReply(1)));

  // Any line will do, e.g. one made by hand.
  port::LoopbackLine line = port::MakeLoopbackLine();
  ASSERT_TRUE(taken.Serve(std::move(line.deviceEnd)));
  EXPECT_EQ(ToHex(Identify(*line.toolEnd)), ToHex(IdentReply(1)));
}

TEST_F(InProcessSimLine, VanishHangsUpAndTheNameIsGone) {
  EXPECT_EQ(ToHex(Exchange(kIdentify)), ToHex(IdentReply(1)));
  reader_->Vanish();
  EXPECT_EQ(client_->WaitReadable(2000), port::WaitResult::HungUp);
  EXPECT_TRUE(client_->HungUp());
  port::OpenError error;
  EXPECT_FALSE(OpenSim("sim", &error));
  EXPECT_EQ(error.failure, port::OpenFailure::NotFound);
}

// A reader under Poll for days keeps only the newest frames it received.
TEST(SimInProcess, KeepsOnlyTheNewestReceivedFrames) {
  sim::VirtualReader reader(Unpaced());
  ASSERT_TRUE(reader.StartInProcess());
  port::OpenError error;
  auto client = OpenSim("sim", &error);
  ASSERT_TRUE(client) << port::Describe(error);
  const Bytes readParams = Hex("7C 01 00 81 32 00 D0");
  ASSERT_EQ(client->Write(readParams.data(), 7, 1000), 7);
  ASSERT_FALSE(ReadPort(*client, 4096, 300ms).empty());  // its whole reply
  for (std::size_t i = 0; i < sim::VirtualReader::kReceivedKept; ++i)
    ASSERT_EQ(Identify(*client).size(), 41u);
  const auto frames = reader.ReceivedFrames();
  EXPECT_EQ(frames.size(), sim::VirtualReader::kReceivedKept);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), readParams), 0) << "the oldest was dropped";
  EXPECT_EQ(frames.back(), kIdentify);
}

}  // namespace
}  // namespace simtest
