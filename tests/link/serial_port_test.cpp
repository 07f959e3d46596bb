// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "link/serial.h"
#include "port/com_names.h"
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

// Opens path in a child process as an unprivileged user, without any file
// lock, as a careless program would; returns the child's errno (0: opened).
// Root ignores the terminal's exclusive flag, so as root the child becomes
// 'nobody' first. -1: no unprivileged user could be had.
int PlainOpenAsUnprivileged(const std::string& path) {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    uid = nobody ? nobody->pw_uid : 65534;
    gid = nobody ? nobody->pw_gid : 65534;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(255);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::_exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SerialPortTest, ExclusiveAccess) {
  TSerial first, second;
  ASSERT_TRUE(first.Open(1, 9600));
  EXPECT_FALSE(second.Open(1, 9600));

  // Another process of the tool is kept out by the file lock, root too.
  const pid_t child = ::fork();
  if (child == 0) {
    TSerial other;
    ::_exit(other.Open(1, 9600) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // A program that takes no lock is refused by the terminal itself (for
  // every user but root). The line is opened up to all users so that only
  // the exclusive flag can refuse it; once the tool lets go, it opens.
  ASSERT_EQ(::chmod(peer.slave().c_str(), 0666), 0);
  const int refused = PlainOpenAsUnprivileged(peer.slave());
  if (refused < 0) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(refused, EBUSY);

  first.Close();
  EXPECT_EQ(PlainOpenAsUnprivileged(peer.slave()), 0);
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
