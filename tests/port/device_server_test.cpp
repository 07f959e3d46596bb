// SPDX-License-Identifier: Apache-2.0
// The network ports through a real device server: ser2net 4 in front of
// the virtual reader's pseudo-terminal, raw TCP and Telnet RFC 2217.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "link/serial.h"
#include "net_support.h"
#include "reader/session.h"
#include "sim/virtual_reader.h"

namespace {

// Opens name, giving ser2net time to let go of the line after the last
// client (it closes the serial device on its own schedule).
bool OpenWithin(TSerial& link, const std::string& name) {
  for (int i = 0; i < 100; ++i) {
    if (link.Open(name, 9600)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool HasFF(const std::vector<std::uint8_t>& bytes) {
  return std::find(bytes.begin(), bytes.end(), 0xFF) != bytes.end();
}

TEST(DeviceServer, EveryOperationThroughSer2netRawAndRfc2217) {
  if (nettest::Ser2net::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
  sim::Options options;
  options.tagCount = 1;
  sim::VirtualReader reader(options);
  ASSERT_TRUE(reader.Start());
  nettest::Ser2net server(reader.SlavePath());
  ASSERT_TRUE(server.WaitListening());

  int round = 0;
  for (const std::string& name :
       {nettest::Tcp(server.rawPort()), nettest::Rfc2217(server.telnetPort())}) {
    SCOPED_TRACE(name);
    ++round;
    TSerial link;
    ASSERT_TRUE(OpenWithin(link, name)) << port::Describe(link.LastOpenError());
    EXPECT_EQ(link.PortNote(), "network line \u2014 not exclusive");
    reader::Session session(link);

    // The identify command itself holds 0xFF (the broadcast address).
    const auto id = session.Identify();
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(id.value.version, "V1.02");
    session.SetAddress(static_cast<std::uint32_t>(id.value.address));

    auto params = session.ReadParameters();
    ASSERT_TRUE(params.ok());
    auto changed = params.value;
    changed[0] = static_cast<std::uint8_t>(20 + round);  // the power byte
    ASSERT_TRUE(session.WriteParameters(changed).ok());
    const auto back = session.ReadParameters();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value, changed);

    const std::vector<std::uint8_t> user = {0xFF, 0xFF, 0x00, 0xFF,
                                            0x7C, 0xFF, 0xCC, static_cast<std::uint8_t>(round)};
    ASSERT_TRUE(session.WriteMemory(reader::Bank::User, 0, user).ok());
    const auto readBack = session.ReadMemory(reader::Bank::User, 0, 4);
    ASSERT_TRUE(readBack.ok());
    EXPECT_EQ(readBack.value, user);

    std::vector<std::uint8_t> epc(12, 0xFF);
    epc[11] = static_cast<std::uint8_t>(round);
    ASSERT_TRUE(session.WriteMemory(reader::Bank::Epc, 2, epc).ok());
    const auto tags = session.Inventory();
    ASSERT_TRUE(tags.ok());
    ASSERT_EQ(tags.value.size(), 1u);
    EXPECT_TRUE(HasFF(tags.value[0].bytes));
    const auto& record = tags.value[0].bytes;
    EXPECT_NE(std::search(record.begin(), record.end(), epc.begin(), epc.end()), record.end());
    link.Close();
  }
}

}  // namespace
