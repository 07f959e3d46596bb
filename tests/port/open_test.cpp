// SPDX-License-Identifier: Apache-2.0
// Opening ports by name: why an open fails, and the in-process loopback.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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

// A child process that runs body, then waits until the test closes the
// stop pipe (stop[1]). body writes one line to the test through out.
pid_t Child(const char* name, int out, const int stop[2], void (*body)(int out)) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(stop[1]);
    ::prctl(PR_SET_NAME, name);
    body(out);
    char c;
    while (::read(stop[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  return pid;
}

std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// The virtual reader keeps the terminal end of its line open as well as
// its own end; the busy message must name the program that uses the line
// (holds it open for use, with its lock), not the one that serves it.
TEST(PortOpen, BusyNamesTheProgramUsingTheLineNotItsPublisher) {
  int talk[2], stop[2];
  ASSERT_EQ(::pipe(talk), 0);
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t publisher = Child("uhf-publisher", talk[1], stop, [](int out) {
    static sim::PseudoTerminal pty;
    const std::string line = pty.Open() ? pty.slavePath + "\n" : "\n";
    (void)!::write(out, line.data(), line.size());
  });
  const std::string slave = ReadLine(talk[0]);
  ASSERT_FALSE(slave.empty());
  static std::string path;
  path = slave;
  const pid_t user = Child("uhf-user", talk[1], stop, [](int out) {
    static std::unique_ptr<port::Port> held;
    held = port::Open(path, 9600);
    (void)!::write(out, held ? "held\n" : "failed\n", held ? 5 : 7);
  });
  EXPECT_EQ(ReadLine(talk[0]), "held");

  port::OpenError error;
  EXPECT_EQ(port::Open(slave, 9600, &error), nullptr);
  EXPECT_EQ(error.failure, port::OpenFailure::Busy);
  EXPECT_EQ(error.holder, "uhf-user (pid " + std::to_string(user) + ")");
  EXPECT_EQ(port::Describe(error),
            slave + ": in use by another program (uhf-user (pid " + std::to_string(user) + "))");

  ::close(stop[1]);
  for (const pid_t pid : {publisher, user}) ::waitpid(pid, nullptr, 0);
  for (const int fd : {talk[0], talk[1], stop[0]}) ::close(fd);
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

// The watch between exchanges: a look at the line that reads nothing
// notices a far end that closed, with no read or wait before it.
TEST(PortOpen, CheckLineSeesTheFarEndClose) {
  sim::PseudoTerminal pty;
  ASSERT_TRUE(pty.Open());
  auto line = port::Open(pty.slavePath, 9600);
  ASSERT_NE(line, nullptr);
  const std::uint8_t stray = 0x55;
  ASSERT_EQ(::write(pty.master, &stray, 1), 1);
  EXPECT_TRUE(line->CheckLine());
  EXPECT_TRUE(line->CheckLine()) << "looking twice changes nothing";
  pty.Close();
  EXPECT_FALSE(line->CheckLine());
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
