// Opening ports by name: why an open fails, and the in-process loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/temp_config_home.h"
#include "port/loopback.h"
#include "port/port.h"
#include "sim/pseudo_terminal.h"

namespace {

TEST(PortOpen, FailuresSayWhy) {
  TempConfigHome home;
  const std::string regular = home.dir() + "/plain-file";
  std::FILE* f = std::fopen(regular.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Case {
    std::string name;
    port::OpenFailure failure;
  } cases[] = {
      {home.dir() + "/missing", port::OpenFailure::NotFound},
      {regular, port::OpenFailure::NotSerial},
      {"/dev/null", port::OpenFailure::NotSerial},  // a character device, not a line
      {"sim:nobody-serves-this", port::OpenFailure::NotFound},
  };
  for (const Case& c : cases) {
    port::OpenError error;
    EXPECT_EQ(port::Open(c.name, 9600, &error), nullptr) << c.name;
    EXPECT_EQ(error.failure, c.failure) << c.name;
    EXPECT_EQ(error.path, c.name);
    EXPECT_NE(port::Describe(error).find(c.name), std::string::npos);
  }
}

TEST(PortOpen, SecondOpenerIsBusy) {
  sim::PseudoTerminal pty;
  ASSERT_TRUE(pty.Open());
  auto first = port::Open(pty.slavePath, 9600);
  ASSERT_NE(first, nullptr);
  port::OpenError error;
  EXPECT_EQ(port::Open(pty.slavePath, 9600, &error), nullptr);
  EXPECT_EQ(error.failure, port::OpenFailure::Busy);
  EXPECT_NE(port::Describe(error).find("in use by another program"), std::string::npos);
  first.reset();  // closing releases it at once
  EXPECT_NE(port::Open(pty.slavePath, 9600), nullptr);
}

TEST(PortOpen, FarEndClosingIsAHangUp) {
  sim::PseudoTerminal pty;
  ASSERT_TRUE(pty.Open());
  auto line = port::Open(pty.slavePath, 9600);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->WaitReadable(5), port::WaitResult::TimedOut);
  EXPECT_FALSE(line->HungUp());
  pty.Close();
  EXPECT_EQ(line->WaitReadable(1000), port::WaitResult::HungUp);
  EXPECT_TRUE(line->HungUp());
}

TEST(Loopback, CarriesBytesBothWaysAndHangsUp) {
  port::LoopbackLine line = port::MakeLoopbackLine();
  const std::uint8_t out[] = {0x7C, 0x01, 0x00};
  EXPECT_EQ(line.toolEnd->Write(out, 3, 1000), 3);
  EXPECT_EQ(line.deviceEnd->WaitReadable(1000), port::WaitResult::Readable);
  EXPECT_EQ(line.deviceEnd->InQueue(), 3);
  std::uint8_t in[8] = {};
  EXPECT_EQ(line.deviceEnd->ReadNow(in, 2), 2);
  EXPECT_EQ(in[1], 0x01);
  line.deviceEnd->PurgeInput();
  EXPECT_EQ(line.deviceEnd->InQueue(), 0);
  const std::uint8_t back[] = {0xCC};
  EXPECT_EQ(line.deviceEnd->Write(back, 1, 1000), 1);
  EXPECT_EQ(line.toolEnd->InQueue(), 1);
  line.deviceEnd.reset();
  EXPECT_TRUE(line.toolEnd->HungUp());
  EXPECT_EQ(line.toolEnd->WaitReadable(1000), port::WaitResult::Readable);  // what came first stays
  EXPECT_EQ(line.toolEnd->ReadNow(in, 8), 1);
  EXPECT_EQ(line.toolEnd->WaitReadable(1000), port::WaitResult::HungUp);
  EXPECT_EQ(line.toolEnd->Write(out, 3, 1000), 0);
}

TEST(Loopback, OpensLinesToARegisteredService) {
  std::vector<std::unique_ptr<port::Port>> served;
  port::RegisterLoopback("sim:test", [&](std::unique_ptr<port::Port> end) {
    if (!served.empty()) return false;  // one client at a time
    served.push_back(std::move(end));
    return true;
  });
  auto tool = port::Open("sim:test", 9600);
  ASSERT_NE(tool, nullptr);
  port::OpenError error;
  EXPECT_EQ(port::Open("sim:test", 9600, &error), nullptr);
  EXPECT_EQ(error.failure, port::OpenFailure::Busy);
  const std::uint8_t b = 0x42;
  tool->Write(&b, 1, 10);
  EXPECT_EQ(served.front()->InQueue(), 1);
  port::UnregisterLoopback("sim:test");
  EXPECT_EQ(port::Open("sim:test", 9600, &error), nullptr);
  EXPECT_EQ(error.failure, port::OpenFailure::NotFound);
}

}  // namespace
