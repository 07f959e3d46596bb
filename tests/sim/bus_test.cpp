// SPDX-License-Identifier: Apache-2.0
// Several readers on one line: each answers the frames for its own
// address; replies that meet on the line arrive garbled.
#include "sim_line.h"

namespace simtest {
namespace {

Bytes IdentifyAt(std::uint16_t address) {
  return WithChecksum({0x7C, static_cast<std::uint8_t>(address & 0xFF),
                       static_cast<std::uint8_t>(address >> 8), 0x82, 0x32, 0x00});
}

Bytes Ask(port::Port& client, const Bytes& frame) {
  EXPECT_EQ(client.Write(frame.data(), static_cast<int>(frame.size()), 1000),
            static_cast<int>(frame.size()));
  return ReadPort(client, 64, 200ms);
}

TEST(SimBus, EachReaderAnswersItsOwnAddressAndCollisionsGarble) {
  sim::Options options = Unpaced();
  options.address = 1;
  options.busAddresses = {2, 7, 7};
  sim::VirtualReader reader(options);
  EXPECT_EQ(reader.BusAddresses(), (std::vector<std::uint16_t>{1, 2, 7, 7}));
  ASSERT_TRUE(reader.StartInProcess("sim:bus"));
  port::OpenError error;
  auto client = port::Open("sim:bus", 9600, &error);
  ASSERT_TRUE(client) << port::Describe(error);

  EXPECT_EQ(ToHex(Ask(*client, IdentifyAt(1))), ToHex(IdentReply(1)));
  EXPECT_EQ(ToHex(Ask(*client, IdentifyAt(2))), ToHex(IdentReply(2)));
  EXPECT_TRUE(Ask(*client, IdentifyAt(3)).empty()) << "nobody there";

  // Two readers at 7, or everyone on a broadcast: one reply's worth of
  // bytes that is no reply of either.
  for (const Bytes& frame : {IdentifyAt(7), kIdentify}) {
    const Bytes garbled = Ask(*client, frame);
    ASSERT_EQ(garbled.size(), 41u);
    EXPECT_EQ(garbled[0], 0xCC);
    EXPECT_NE(garbled[3], 0x82) << "the command code does not survive";
    for (std::uint16_t a : {1, 2, 7}) EXPECT_NE(ToHex(garbled), ToHex(IdentReply(a)));
  }

  // A new address for the reader at 2 alone; the others keep theirs.
  const Bytes setAddress = WithChecksum({0x7C, 0x02, 0x00, 0x82, 0x31, 0x02, 0x05, 0x00});
  EXPECT_FALSE(Ask(*client, setAddress).empty());
  EXPECT_EQ(reader.BusAddresses(), (std::vector<std::uint16_t>{1, 5, 7, 7}));
  EXPECT_EQ(ToHex(Ask(*client, IdentifyAt(5))), ToHex(IdentReply(5)));
}

}  // namespace
}  // namespace simtest
