// SPDX-License-Identifier: Apache-2.0
// The Windows serial backend under Wine: open failures, and a real COM port
// (a Wine dosdevices link to the virtual reader's pseudo-terminal) when
// UHF_TEST_COM names one.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "port/port.h"

namespace {

using Clock = std::chrono::steady_clock;
using port::OpenError;
using port::OpenFailure;

const std::vector<std::uint8_t> kIdentify = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
constexpr int kIdentifyReplySize = 41;  // 0xCC, 3 bytes, status, L = 0x22, 34 data, checksum

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Wine enforces no-sharing opens on regular files only, not on devices.
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

int Write(port::Port& p, const std::vector<std::uint8_t>& bytes) {
  return p.Write(bytes.data(), static_cast<int>(bytes.size()), 1000);
}

// Polls the input-queue count until it reaches n or limitMs pass.
int WaitQueued(port::Port& p, int n, int limitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  int queued = p.InQueue();
  while (queued < n && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queued = p.InQueue();
  }
  return queued;
}

TEST(Win32PortOpen, MissingPortIsNotFound) {
  for (const char* name : {"COM200", "\\\\.\\COM201", "\\\\.\\nonexistent-device"}) {
    OpenError error;
    EXPECT_EQ(port::Open(name, 9600, &error), nullptr) << name;
    EXPECT_EQ(error.failure, OpenFailure::NotFound) << name;
    EXPECT_NE(error.systemCode, 0) << name;
  }
}

TEST(Win32PortOpen, PlainFileIsNotSerial) {
  char dir[MAX_PATH] = {};
  ASSERT_NE(::GetTempPathA(MAX_PATH, dir), 0u);
  const std::string path = std::string(dir) + "uhf-port-test-plain.txt";
  std::ofstream(path) << "not a serial line";
  OpenError error;
  EXPECT_EQ(port::Open(path, 9600, &error), nullptr);
  EXPECT_EQ(error.failure, OpenFailure::NotSerial);
  EXPECT_EQ(error.path, path);
  ::DeleteFileA(path.c_str());
}

// Another opener holds the device without sharing: the open's refusal
// (a sharing violation here, access denied from a COM driver) means Busy.
TEST(Win32PortOpen, ADeviceHeldByAnotherOpenerIsBusy) {
  char dir[MAX_PATH] = {};
  ASSERT_NE(::GetTempPathA(MAX_PATH, dir), 0u);
  const std::string path = std::string(dir) + "uhf-port-test-held.txt";
  HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OpenError error;
  EXPECT_EQ(port::Open(path, 9600, &error), nullptr);
  EXPECT_EQ(error.failure, OpenFailure::Busy);
  EXPECT_EQ(error.systemCode, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(port::Describe(error), path + ": in use by another program");
  ::CloseHandle(held);
  ::DeleteFileA(path.c_str());
}

class LiveLine : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = Env("UHF_TEST_COM");
    if (name_.empty()) GTEST_SKIP() << "UHF_TEST_COM names no COM port with a virtual reader";
    OpenError error;
    port_ = port::Open(name_, 9600, &error);
    ASSERT_NE(port_, nullptr) << port::Describe(error);
  }
  std::string name_;
  std::unique_ptr<port::Port> port_;
};

// The exchange engine's pattern: a receive thread waits and reads while the
// caller's thread writes the frame.
TEST_F(LiveLine, IdentifyGetsTheWholeReplyOnAReceiveThread) {
  std::vector<std::uint8_t> reply;
  std::atomic<bool> sawHangUp{false};
  std::thread receiver([&] {
    const auto deadline = Clock::now() + std::chrono::milliseconds(3000);
    while (static_cast<int>(reply.size()) < kIdentifyReplySize && Clock::now() < deadline) {
      const port::WaitResult r = port_->WaitReadable(20);
      if (r == port::WaitResult::HungUp) sawHangUp = true;
      if (r != port::WaitResult::Readable) continue;
      std::uint8_t chunk[10];
      const int n = port_->ReadNow(chunk, sizeof chunk);
      reply.insert(reply.end(), chunk, chunk + n);
    }
  });
  EXPECT_EQ(Write(*port_, kIdentify), static_cast<int>(kIdentify.size()));
  receiver.join();

  EXPECT_FALSE(sawHangUp);
  EXPECT_FALSE(port_->HungUp());
  ASSERT_EQ(reply.size(), static_cast<std::size_t>(kIdentifyReplySize));
  EXPECT_EQ(reply[0], 0xCC);
  EXPECT_EQ(reply[3], 0x82);
  EXPECT_EQ(reply[4], 0x00);
  EXPECT_EQ(reply[5], 0x22);
  EXPECT_EQ(std::accumulate(reply.begin(), reply.end(), 0) % 256, 0) << "checksum";
}

TEST_F(LiveLine, InQueueCountsArrivalsReadNowTakesAtMostMaxAndPurgeEmpties) {
  ASSERT_EQ(Write(*port_, kIdentify), 7);
  ASSERT_EQ(WaitQueued(*port_, kIdentifyReplySize, 3000), kIdentifyReplySize);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(port_->InQueue(), kIdentifyReplySize) << "nothing beyond the reply";

  std::uint8_t buffer[64] = {};
  EXPECT_EQ(port_->ReadNow(buffer, 10), 10);
  EXPECT_EQ(buffer[0], 0xCC);
  EXPECT_EQ(port_->InQueue(), kIdentifyReplySize - 10);
  EXPECT_EQ(port_->ReadNow(buffer, sizeof buffer), kIdentifyReplySize - 10);
  EXPECT_EQ(port_->InQueue(), 0);
  EXPECT_EQ(port_->ReadNow(buffer, sizeof buffer), 0) << "an empty queue reads nothing at once";

  ASSERT_EQ(Write(*port_, kIdentify), 7);
  ASSERT_EQ(WaitQueued(*port_, kIdentifyReplySize, 3000), kIdentifyReplySize);
  port_->PurgeInput();
  EXPECT_EQ(port_->InQueue(), 0);
  EXPECT_EQ(port_->ReadNow(buffer, sizeof buffer), 0);
}

TEST_F(LiveLine, WaitReadableTimesOutOnAQuietLine) {
  const auto start = Clock::now();
  EXPECT_EQ(port_->WaitReadable(100), port::WaitResult::TimedOut);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(LiveLine, ASecondOpenIsBusyUntilTheFirstCloses) {
  if (UnderWine()) GTEST_SKIP() << "Wine lets a device be opened twice";
  OpenError error;
  EXPECT_EQ(port::Open(name_, 9600, &error), nullptr);
  EXPECT_EQ(error.failure, OpenFailure::Busy) << port::Describe(error);
  EXPECT_EQ(error.path, name_);

  port_.reset();
  port_ = port::Open(name_, 9600, &error);
  EXPECT_NE(port_, nullptr) << port::Describe(error);
}

TEST(SilentLine, AFrameGetsNoReply) {
  const std::string name = Env("UHF_TEST_SILENT_COM");
  if (name.empty()) GTEST_SKIP() << "UHF_TEST_SILENT_COM names no COM port with a silent reader";
  OpenError error;
  auto p = port::Open(name, 9600, &error);
  ASSERT_NE(p, nullptr) << port::Describe(error);
  EXPECT_EQ(Write(*p, kIdentify), 7);
  EXPECT_EQ(p->WaitReadable(1500), port::WaitResult::TimedOut);
  EXPECT_EQ(p->InQueue(), 0);
  EXPECT_FALSE(p->HungUp());
}

// UHF_TEST_HANGUP_CONTROL is the Windows path of the reader's command input
// (a FIFO on its standard input): "quit" there stops the reader, and its
// pseudo-terminal hangs up under the open port, as an unplugged adapter does.
TEST(HangUpLine, AReaderThatGoesAwayIsReportedHungUp) {
  const std::string name = Env("UHF_TEST_HANGUP_COM");
  const std::string control = Env("UHF_TEST_HANGUP_CONTROL");
  if (name.empty() || control.empty())
    GTEST_SKIP() << "no reader to stop (UHF_TEST_HANGUP_COM/_CONTROL)";
  OpenError error;
  auto p = port::Open(name, 9600, &error);
  ASSERT_NE(p, nullptr) << port::Describe(error);
  EXPECT_EQ(p->WaitReadable(50), port::WaitResult::TimedOut);
  EXPECT_FALSE(p->HungUp());

  EXPECT_TRUE(p->CheckLine());
  std::ofstream(control) << "quit\n";
  // The window's watch between exchanges: a look that reads nothing
  // notices the line gone (ClearCommError fails, whatever its code).
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  bool there = true;
  while (there && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    there = p->CheckLine();
  }
  EXPECT_FALSE(there);
  EXPECT_TRUE(p->HungUp());
  EXPECT_EQ(p->WaitReadable(100), port::WaitResult::HungUp);
  EXPECT_EQ(p->InQueue(), 0);
  EXPECT_EQ(Write(*p, kIdentify), 0);
}

}  // namespace
