// SPDX-License-Identifier: Apache-2.0
// The uhfsim program as a process: it stops the orderly way on every stop
// signal, keeps its line to itself whatever its standard descriptors are,
// publishes nothing without a home, and a killed one's link is not followed.
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <memory>

#include "common/temp_config_home.h"
#include "link/serial.h"
#include "sim/pseudo_terminal.h"
#include "sim_line.h"
#include "uhfsim_process.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

UhfsimProcess::Setup ReaderAsCom(const TempConfigHome& home, int com,
                                 std::vector<std::string> extra = {}) {
  UhfsimProcess::Setup setup;
  setup.args = {"--com", std::to_string(com), "--unpaced"};
  setup.args.insert(setup.args.end(), extra.begin(), extra.end());
  setup.env = {"XDG_CONFIG_HOME=" + home.dir()};
  return setup;
}

std::string LinkOf(int com) { return ComLinkFolder() + "/com" + std::to_string(com); }

// The program ended by itself with status 0 and took its link and lock file
// with it.
void ExpectOrderlyStop(UhfsimProcess& sim, int com) {
  const auto status = sim.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(LinkOf(com)))) << "link left behind";
  EXPECT_FALSE(fs::exists(fs::symlink_status(ComLockPath(com)))) << "lock file left behind";
}

TEST(UhfsimProcess, EveryStopSignalRemovesTheLink) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(::strsignal(signal));
    TempConfigHome home;
    UhfsimProcess sim(ReaderAsCom(home, 3));
    ASSERT_TRUE(WaitForPath(LinkOf(3)));
    sim.ReadOutput("COM3 = ");
    sim.Signal(signal);
    ExpectOrderlyStop(sim, 3);
  }
}

// uhfsim --log | head -1: the pipe breaks under the reader's own thread
// when it logs a frame.
TEST(UhfsimProcess, BrokenLogPipeRemovesTheLink) {
  TempConfigHome home;
  UhfsimProcess sim(ReaderAsCom(home, 3, {"--log"}));
  ASSERT_TRUE(WaitForPath(LinkOf(3)));
  ASSERT_NE(sim.ReadOutput("COM3 = ").find("COM3 = "), std::string::npos);
  sim.CloseOutput();
  const int fd = OpenRaw(LinkOf(3));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, kIdentify.data(), kIdentify.size()), 7);
  ExpectOrderlyStop(sim, 3);
  ::close(fd);
}

// Started with standard descriptors closed, the program must neither read
// commands from its own line nor print into it.
TEST(UhfsimProcess, ClosedStandardDescriptorsNeverReachTheLine) {
  const std::vector<std::vector<int>> closedSets = {{0}, {1}, {0, 1, 2}};
  for (const auto& closed : closedSets) {
    std::string name = "closed:";
    for (int fd : closed) name += " " + std::to_string(fd);
    SCOPED_TRACE(name);
    TempConfigHome home;
    auto setup = ReaderAsCom(home, 4);
    setup.closed = closed;
    UhfsimProcess sim(setup);
    ASSERT_TRUE(WaitForPath(LinkOf(4)));
    const int fd = OpenRaw(LinkOf(4));
    ASSERT_GE(fd, 0);
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(::write(fd, kIdentify.data(), kIdentify.size()), 7);
      EXPECT_EQ(ToHex(ReadFd(fd, 41)), ToHex(IdentReply(1))) << "round " << round;
    }
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 100), 0) << "stray bytes on the line";
    ::close(fd);
    sim.Signal(SIGTERM);
    ExpectOrderlyStop(sim, 4);
  }
}

TEST(UhfsimProcess, ComWithoutAHomeFailsClearly) {
  UhfsimProcess::Setup setup;
  setup.args = {"--com", "1"};
  setup.env = {"PATH=/usr/bin:/bin"};  // neither HOME nor XDG_CONFIG_HOME
  UhfsimProcess sim(setup);
  const auto status = sim.WaitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value()) << "it ran, publishing somewhere";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_NE(sim.ReadOutput().find("--com needs a ports folder"), std::string::npos)
      << sim.ReadOutput();
}

// After SIGKILL the link stays; once another program's terminal takes the
// freed number, the tool must refuse the link. A new reader takes it over.
TEST(UhfsimProcess, KilledReadersLinkIsNotFollowedToAReusedTerminal) {
  TempConfigHome home;
  std::string target;
  {
    UhfsimProcess sim(ReaderAsCom(home, 5));
    ASSERT_TRUE(WaitForPath(LinkOf(5)));
    target = fs::read_symlink(LinkOf(5)).string();
    sim.Signal(SIGKILL);
    ASSERT_TRUE(sim.WaitExit().has_value());
  }
  ASSERT_TRUE(fs::is_symlink(LinkOf(5)));

  // Terminals are numbered lowest free first: open until one gets the
  // freed number (another program may have taken it first).
  std::vector<std::unique_ptr<sim::PseudoTerminal>> terminals;
  bool reused = false;
  for (int i = 0; i < 64 && !reused; ++i) {
    auto pty = std::make_unique<sim::PseudoTerminal>();
    ASSERT_TRUE(pty->Open());
    reused = pty->slavePath == target;
    terminals.push_back(std::move(pty));
  }
  if (!reused) GTEST_SKIP() << target << " was not reused";
  EXPECT_EQ(ResolveComPath(5), "");
  TSerial serial;
  EXPECT_FALSE(serial.Open(5, 9600));

  UhfsimProcess successor(ReaderAsCom(home, 5));
  ASSERT_NE(successor.ReadOutput("COM5 = ").find("COM5 = "), std::string::npos)
      << successor.ReadOutput();
  EXPECT_EQ(ResolveComPath(5), LinkOf(5));
  EXPECT_TRUE(serial.Open(5, 9600));
  serial.Close();
  successor.Signal(SIGTERM);
  ExpectOrderlyStop(successor, 5);
}

}  // namespace
}  // namespace simtest

namespace {

// uhfsim --listen 0: on loopback, at the port it prints; the tool reaches
// it over tcp://, and a second client is told the reader is taken.
TEST(UhfsimProcess, ListensOnLoopbackForOneClient) {
  simtest::UhfsimProcess sim({{"--listen", "0", "--unpaced"}, {}, {}});
  const std::string out = sim.ReadOutput("reader at ");
  const auto at = out.find("reader at tcp://127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string name = out.substr(at + 10, out.find(' ', at + 10) - (at + 10));
  TSerial first;
  ASSERT_TRUE(first.Open(name, 9600)) << port::Describe(first.LastOpenError());
  const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
  EXPECT_TRUE(first.SendAndWait(identify, 7));
  TSerial second;
  ASSERT_TRUE(second.Open(name, 9600));
  EXPECT_NE(sim.ReadOutput("refused").find("refused: the reader has a client already"),
            std::string::npos);
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.WaitExit(), 0);
}

}  // namespace
