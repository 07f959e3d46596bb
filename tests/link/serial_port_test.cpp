#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "port/com_names.h"
#include "link/serial.h"
#include "test_support.h"

namespace {

TEST(ComNames, ResolutionRules) {
  TempConfigHome home;
  EXPECT_EQ(ComPortName(3), "COM3");
  EXPECT_EQ(ComLinkFolder(), home.dir() + "/uhfdesk/ports");
  EXPECT_EQ(ResolveComPath(1), "/dev/ttyS0");
  EXPECT_EQ(ResolveComPath(12), "/dev/ttyS11");
  home.MapCom(2, "/dev/null");
  EXPECT_EQ(ResolveComPath(2), ComLinkFolder() + "/com2");
  // A dangling link still wins: the operator asked for that device.
  home.MapCom(3, "/nonexistent/device");
  EXPECT_EQ(ResolveComPath(3), ComLinkFolder() + "/com3");

  ::unsetenv("XDG_CONFIG_HOME");
  const char* homeDir = ::getenv("HOME");
  if (homeDir) {
    EXPECT_EQ(ComLinkFolder(), std::string(homeDir) + "/.config/uhfdesk/ports");
  }
}

class SerialPortTest : public ::testing::Test {
 protected:
  TempConfigHome home;
  PtyPeer peer;
  void SetUp() override { home.MapCom(1, peer.slave()); }
};

TEST_F(SerialPortTest, RefusesWhatIsNotASerialDevice) {
  TSerial s;
  const auto file = home.dir() + "/plain-file";
  { std::ofstream(file) << "x"; }
  home.MapCom(4, file);
  home.MapCom(5, "/nonexistent/device");
  EXPECT_FALSE(s.Open(4, 9600));
  EXPECT_FALSE(s.Open(5, 9600));
  EXPECT_FALSE(s.Open(0, 9600));
  EXPECT_FALSE(s.IsOpen());
}

TEST_F(SerialPortTest, OpenCloseLifecycle) {
  TSerial s;
  EXPECT_EQ(s.InQueue(), 0);
  std::uint8_t buf[4];
  EXPECT_EQ(s.ReadChunk(buf, 4), 0);
  const std::uint8_t frame[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
  EXPECT_EQ(s.Send(frame, 7), 0);  // closed: nothing written
  EXPECT_TRUE(peer.Read(1, 50).empty());

  ASSERT_TRUE(s.Open(1, 9600));
  // Already open: success, nothing reconfigured, even for another number.
  EXPECT_TRUE(s.Open(7, 9600));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_TRUE(s.Close());
  EXPECT_TRUE(s.Close());
  EXPECT_FALSE(s.IsOpen());
  EXPECT_TRUE(s.Open(1, 9600));
}

TEST_F(SerialPortTest, ExclusiveAccess) {
  TSerial first, second;
  ASSERT_TRUE(first.Open(1, 9600));
  EXPECT_FALSE(second.Open(1, 9600));

  // Another process is kept out too (the test runs as root in CI, where
  // only the file lock holds).
  const pid_t child = ::fork();
  if (child == 0) {
    TSerial other;
    ::_exit(other.Open(1, 9600) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  first.Close();
  EXPECT_TRUE(second.Open(1, 9600));
}

TEST_F(SerialPortTest, ReadChunkTakesWhatHasArrived) {
  TSerial s;
  ASSERT_TRUE(s.Open(1, 9600));
  std::vector<unsigned char> bytes(25);
  std::iota(bytes.begin(), bytes.end(), 1);
  peer.Write(bytes);
  for (int i = 0; i < 100 && s.InQueue() < 25; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::uint8_t buf[32] = {};
  EXPECT_EQ(s.ReadChunk(buf, 10), 10);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(s.ReadChunk(buf, 10), 10);
  EXPECT_EQ(s.ReadChunk(buf, 10), 5);
  EXPECT_EQ(buf[4], 25);
  EXPECT_EQ(s.ReadChunk(buf, 10), 0);
}

TEST_F(SerialPortTest, EveryByteValuePassesBothWaysUnchanged) {
  TSerial s;
  ASSERT_TRUE(s.Open(1, 9600));
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);
  ASSERT_EQ(s.Send(all.data(), 256), 256);
  EXPECT_EQ(peer.Read(256), std::vector<unsigned char>(all.begin(), all.end()));

  peer.Write(std::vector<unsigned char>(all.begin(), all.end()));
  std::vector<std::uint8_t> got;
  for (int i = 0; i < 500 && got.size() < 256; ++i) {
    std::uint8_t buf[64];
    const int n = s.ReadChunk(buf, 64);
    got.insert(got.end(), buf, buf + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got, all);
}

}  // namespace
