// The uhfctl program itself: Ctrl-C ends a watch with its summary and the
// port released; the version comes from the build.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cli_fixture.h"
#include "link/serial.h"

#ifdef UHFCTL_PATH

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1, err = -1;
};

Child Spawn(const std::vector<std::string>& args) {
  int outPipe[2], errPipe[2];
  EXPECT_EQ(::pipe(outPipe), 0);
  EXPECT_EQ(::pipe(errPipe), 0);
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    std::vector<char*> argv{const_cast<char*>(UHFCTL_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(UHFCTL_PATH, argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  c.out = outPipe[0];
  c.err = errPipe[0];
  return c;
}

std::string ReadAll(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

// Reads from fd until it has some bytes (or the deadline passes).
std::string ReadSome(int fd, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string s;
  while (s.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) s.append(buf, static_cast<std::size_t>(n));
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::fcntl(fd, F_SETFL, 0);
  return s;
}

int WaitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CliReaderTest, InterruptEndsAWatchWithItsSummaryAndThePortFree) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    Child c = Spawn({"--port", reader.SlavePath(), "inventory", "--watch", "--interval", "20"});
    const std::string first = ReadSome(c.out, std::chrono::seconds(10));
    ASSERT_FALSE(first.empty()) << "no inventory lines";
    ::kill(c.pid, sig);
    const std::string out = first + ReadAll(c.out);
    const std::string err = ReadAll(c.err);
    EXPECT_EQ(WaitExit(c.pid), 0) << err;
    EXPECT_NE(err.find("distinct tags"), std::string::npos) << err;
    EXPECT_EQ(out.back(), '\n');  // whole lines only
    TSerial after;  // exclusive: opens only once uhfctl let go
    EXPECT_TRUE(after.Open(reader.SlavePath(), 9600));
  }
}

TEST(CliProgram, VersionComesFromTheBuild) {
  Child c = Spawn({"--version"});
  EXPECT_EQ(ReadAll(c.out).rfind("uhfctl ", 0), 0u);
  ReadAll(c.err);
  EXPECT_EQ(WaitExit(c.pid), 0);
}

}  // namespace

#endif  // UHFCTL_PATH
