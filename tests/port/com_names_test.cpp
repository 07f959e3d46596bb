// SPDX-License-Identifier: Apache-2.0
// Where COMn leads: the ports folder from the environment, and which links
// to pseudo-terminals the tool may follow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "link/serial.h"
#include "link/test_support.h"
#include "port/com_names.h"

namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, unsets) one environment variable for a scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ComLinkFolder, ComesOnlyFromAbsoluteXdgConfigHomeOrHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string folder;
  };
  const Case cases[] = {
      {"/x", "/h", "/x/uhfdesk/ports"},
      {std::nullopt, "/h", "/h/.config/uhfdesk/ports"},
      {"", "/h", "/h/.config/uhfdesk/ports"},
      {"relative", "/h", "/h/.config/uhfdesk/ports"},
      // No home: no folder at all, never a shared one such as /tmp.
      {std::nullopt, std::nullopt, ""},
      {"", "", ""},
      {"relative", "also-relative", ""},
  };
  for (const auto& c : cases) {
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    SCOPED_TRACE("XDG_CONFIG_HOME=" + c.xdg.value_or("(unset)") +
                 " HOME=" + c.home.value_or("(unset)"));
    EXPECT_EQ(ComLinkFolder(), c.folder);
    if (c.folder.empty()) {
      EXPECT_EQ(ResolveComPath(1), "/dev/ttyS0");
      EXPECT_EQ(ResolveComPath(8), "/dev/ttyS7");
      EXPECT_EQ(ComLockPath(1), "");
      ComLinkLock lock;
      EXPECT_FALSE(lock.Acquire(1, "/dev/pts/0"));
    }
  }
}

// comN.lock written by a process that then died without cleaning up.
void LeaveStaleLock(int n, const std::string& target) {
  const pid_t child = ::fork();
  if (child == 0) {
    ComLinkLock lock;
    ::_exit(lock.Acquire(n, target) ? 0 : 1);  // no Release: as if killed
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(ComLockPath(n)));
}

// A link to a pseudo-terminal that no live process publishes may lead to a
// stranger's terminal (its number reused after a reader was killed): the
// tool must neither open it nor touch its settings.
TEST(ComLinkResolution, PseudoTerminalCountsOnlyWhilePublishedByALiveHolder) {
  enum class Lock { None, Stale, LiveForAnother, NotAFile, LiveForThis };
  struct Case {
    const char* name;
    Lock lock;
    bool accepted;
  };
  const Case cases[] = {
      {"no lock file", Lock::None, false},
      {"lock of a dead holder", Lock::Stale, false},
      {"live lock naming another terminal", Lock::LiveForAnother, false},
      {"lock that is a folder", Lock::NotAFile, false},
      {"live lock naming this terminal", Lock::LiveForThis, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfigHome home;
    PtyPeer stranger, other;
    const std::string link = ComLinkFolder() + "/com2";
    fs::create_symlink(stranger.slave(), link);
    ComLinkLock live;
    switch (c.lock) {
      case Lock::None: break;
      case Lock::Stale: LeaveStaleLock(2, stranger.slave()); break;
      case Lock::LiveForAnother: ASSERT_TRUE(live.Acquire(2, other.slave())); break;
      case Lock::NotAFile: fs::create_directory(ComLockPath(2)); break;
      case Lock::LiveForThis: ASSERT_TRUE(live.Acquire(2, stranger.slave())); break;
    }
    // The stranger's terminal in its ordinary line mode.
    const int fd = ::open(stranger.slave().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ::tcgetattr(fd, &before);
    before.c_lflag |= ICANON | ECHO;
    ::tcsetattr(fd, TCSANOW, &before);

    EXPECT_EQ(ResolveComPath(2), c.accepted ? link : "");
    TSerial s;
    EXPECT_EQ(s.Open(2, 9600), c.accepted);
    const std::uint8_t frame[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
    EXPECT_EQ(s.Send(frame, 7), c.accepted ? 7 : 0);
    if (!c.accepted) {
      EXPECT_EQ(port::Describe(s.LastOpenError()),
                "COM2: no virtual reader publishes this link any more");
      termios after{};
      ::tcgetattr(fd, &after);
      EXPECT_TRUE(after.c_lflag & ICANON) << "the stranger's terminal was set raw";
      EXPECT_TRUE(stranger.Read(1, 50).empty());
    }
    s.Close();
    ::close(fd);
  }
}

TEST(ComLinkResolution, LinksToOtherDevicesNeedNoLock) {
  TempConfigHome home;
  // A real device, made by hand (a character device that is no terminal
  // stands in for /dev/ttyUSB0), and a dangling link.
  fs::create_symlink("/dev/null", ComLinkFolder() + "/com1");
  fs::create_symlink("/nonexistent/ttyUSB9", ComLinkFolder() + "/com3");
  EXPECT_FALSE(fs::exists(ComLockPath(1)));
  EXPECT_EQ(ResolveComPath(1), ComLinkFolder() + "/com1");
  EXPECT_EQ(ResolveComPath(3), ComLinkFolder() + "/com3");
  EXPECT_FALSE(IsPseudoTerminal("/dev/null"));
  PtyPeer peer;
  EXPECT_TRUE(IsPseudoTerminal(peer.slave()));
}

TEST(ComLinkLock, OneLiveHolderPerPortAndTakenOverAfterItsHolderDies) {
  TempConfigHome home;
  ComLinkLock first, second;
  ASSERT_TRUE(first.Acquire(4, "/dev/pts/998"));
  EXPECT_FALSE(second.Acquire(4, "/dev/pts/999"));  // even in one process
  EXPECT_TRUE(second.Acquire(5, "/dev/pts/999"));
  first.Release();
  EXPECT_FALSE(fs::exists(ComLockPath(4)));

  LeaveStaleLock(6, "/dev/pts/997");
  ASSERT_TRUE(first.Acquire(6, "/dev/pts/996"));
  std::ifstream in(ComLockPath(6));
  std::string pid, target;
  std::getline(in, pid);
  std::getline(in, target);
  EXPECT_EQ(pid, std::to_string(::getpid()));
  EXPECT_EQ(target, "/dev/pts/996");
}

}  // namespace
