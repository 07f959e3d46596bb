// Exchanges against the virtual reader, replies paced at the line rate and
// sent in one burst.
#include <gtest/gtest.h>

#include <cstring>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "test_support.h"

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

}  // namespace
