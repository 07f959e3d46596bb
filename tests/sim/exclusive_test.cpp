// SPDX-License-Identifier: Apache-2.0
// The tool claims the virtual reader's line for exclusive use; once it has
// closed the line or died, an ordinary user's next open must succeed at
// once, while a live tool keeps everyone else out.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "port/port.h"
#include "sim_line.h"

namespace simtest {
namespace {

constexpr uid_t kNobody = 65534;

// errno of an ordinary (non-root) user's open of path, 0 on success. When
// the tests run as root, a child drops to nobody first: root passes the
// exclusive-use check, an ordinary user does not.
int OrdinaryUsersOpen(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(200);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ::_exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same, retried for a while: the reader frees the line within its poll
// period, not synchronously.
int OrdinaryUsersOpenSoon(const std::string& path) {
  int result = -1;
  for (int i = 0; i < 150 && (result = OrdinaryUsersOpen(path)) != 0; ++i)
    std::this_thread::sleep_for(20ms);
  return result;
}

// The tool's side in a child process: open the line through the port layer
// (exclusive flag and file lock), then close it or die with it open.
void ToolUsesLineAndEnds(const std::string& path, bool killed) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto line = port::Open(path, 9600);
    if (!line) ::_exit(1);
    if (killed) ::kill(::getpid(), SIGKILL);
    line.reset();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (killed) {
    ASSERT_TRUE(WIFSIGNALED(status));
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(SimExclusiveUse, LineIsFreeAgainAfterTheToolClosesOrDies) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "tool killed" : "tool closed the port");
    sim::VirtualReader reader(Unpaced());
    ASSERT_TRUE(reader.Start());
    const std::string slave = reader.SlavePath();
    // The test's own user may be root: let nobody reach the terminal.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chmod(slave.c_str(), 0666), 0);
    }
    ASSERT_EQ(OrdinaryUsersOpen(slave), 0);

    {
      // While a tool holds the line, an ordinary user is kept out, also
      // after several of the reader's poll periods.
      auto tool = port::Open(slave, 9600);
      ASSERT_NE(tool, nullptr);
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(OrdinaryUsersOpen(slave), EBUSY);
      tool.reset();
    }

    ToolUsesLineAndEnds(slave, killed);
    EXPECT_EQ(OrdinaryUsersOpenSoon(slave), 0);

    // And the reader still answers whoever opens next.
    const int fd = OpenRaw(slave);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kIdentify.data(), kIdentify.size()), 7);
    Bytes got;
    for (pollfd p{fd, POLLIN, 0}; got.size() < 41 && ::poll(&p, 1, 2000) == 1;) {
      std::uint8_t buffer[64];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(ToHex(got), ToHex(IdentReply(1)));
    ::close(fd);
  }
}

}  // namespace
}  // namespace simtest
