// SPDX-License-Identifier: Apache-2.0
// The uhfctl program itself: Ctrl-C and SIGTERM end a watch with its
// summary and the port released, and cut a wait for a reply short; closed
// or broken standard streams; the version comes from the build.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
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

// How the child's standard streams start out.
enum class Stream { Pipe, Closed, BrokenPipe };

Child Spawn(const std::vector<std::string>& args, Stream out = Stream::Pipe,
            Stream err = Stream::Pipe) {
  int outPipe[2], errPipe[2];
  EXPECT_EQ(::pipe(outPipe), 0);
  EXPECT_EQ(::pipe(errPipe), 0);
  // Nobody reads: every write fails (uhfctl ignores SIGPIPE).
  if (out == Stream::BrokenPipe) ::close(outPipe[0]), outPipe[0] = ::open("/dev/null", O_RDONLY);
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (out == Stream::Closed) ::close(1);
    if (err == Stream::Closed) ::close(2);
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
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    s.append(buf, static_cast<std::size_t>(n));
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
    if (n > 0)
      s.append(buf, static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
    TSerial after;                // exclusive: opens only once uhfctl let go
    EXPECT_TRUE(after.Open(reader.SlavePath(), 9600));
  }
}

// Waits until the reader has received a frame: the exchange is under way.
bool AwaitFrame(const sim::VirtualReader& reader) {
  for (int i = 0; i < 1000 && reader.ReceivedFrames().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !reader.ReceivedFrames().empty();
}

// A stop signal ends a wait for a reply at once, not at the reply limit:
// a one-shot command with status 130, a watch or a batch with its summary
// and 0. (The 20 s limit is what the status tells apart; how fast it ends
// is measured by hand, not asserted.)
TEST_F(CliReaderTest, AStopSignalCutsTheWaitForAReplyShort) {
  struct Case {
    std::vector<std::string> args;
    int signal, status;
    const char* err;
  };
  reader.SetTagCount(1);
  reader.SetFault(sim::Fault::NoReply);
  for (const Case& c : std::vector<Case>{
           {{"epc"}, SIGTERM, 130, "epc: stopped by a signal"},
           {{"params", "set", "power=5"}, SIGINT, 130, "params set: stopped by a signal"},
           {{"inventory", "--watch"}, SIGINT, 0, "inventory: 0 rounds"},
           {{"encode", "--from", "1", "--template", "E2801160000000000000nnnn"},
            SIGTERM,
            0,
            "encode: 0 tags written, next number 1"}}) {
    SCOPED_TRACE(c.args[0]);
    reader.ClearReceived();
    std::vector<std::string> args{"--port", reader.SlavePath(), "--address",
                                  "1",      "--timeout",        "20000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child child = Spawn(args);
    ASSERT_TRUE(AwaitFrame(reader));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child.pid, c.signal);
    ReadAll(child.out);
    const std::string err = ReadAll(child.err);
    EXPECT_EQ(WaitExit(child.pid), c.status) << err;
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_EQ(reader.ReceivedFrames().size(), 1u);  // nothing sent after the stop
  }
}

// With stdout closed the port must not become descriptor 1: a command that
// prints data refuses to run, and sends nothing.
TEST_F(CliReaderTest, AClosedStdoutIsNeverThePort) {
  for (const auto& command :
       std::vector<std::vector<std::string>>{{"identify"}, {"params", "get"}, {"inventory"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args{"--port", reader.SlavePath()};
    args.insert(args.end(), command.begin(), command.end());
    Child c = Spawn(args, Stream::Closed);
    const std::string err = ReadAll(c.err);
    EXPECT_EQ(WaitExit(c.pid), 1) << err;
    EXPECT_NE(err.find("standard output is closed"), std::string::npos) << err;
    EXPECT_TRUE(reader.ReceivedFrames().empty());
  }
  // A command whose output is only notes runs; they go nowhere.
  Child c = Spawn({"--port", reader.SlavePath(), "params", "set", "power=12"}, Stream::Closed);
  EXPECT_EQ(WaitExit(c.pid), 0) << ReadAll(c.err);
  EXPECT_EQ(reader.Parameters()[0], 12);
}

// With stderr closed, an error message must not land on the reader's line.
TEST(CliProgram, AClosedStderrIsNeverThePort) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  // Nobody answers: uhfctl says "no reply" after 300 ms, on stderr.
  Child c = Spawn({"--port", slave, "--timeout", "300", "epc"}, Stream::Pipe, Stream::Closed);
  ReadAll(c.out);
  EXPECT_EQ(WaitExit(c.pid), 4);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string line;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    line.append(buf, static_cast<std::size_t>(n));
  ::close(master);
  ASSERT_FALSE(line.empty());  // the identification frame
  EXPECT_EQ(static_cast<std::uint8_t>(line[0]), 0x7C);
  EXPECT_EQ(line.find("uhfctl"), std::string::npos) << line;
}

// A record that cannot be written stops the batch at once, naming the
// number that went to the tag last.
TEST_F(CliReaderTest, EncodeStopsWhenItsRecordsCannotBeWritten) {
  reader.SetTagCount(1);
  Child c = Spawn({"--port", reader.SlavePath(), "encode", "--from", "42", "--template",
                   "E2801160000000000000nnnn", "--count", "1"},
                  Stream::BrokenPipe);
  const std::string err = ReadAll(c.err);
  EXPECT_EQ(WaitExit(c.pid), 1) << err;
  EXPECT_NE(err.find("the last number written to a tag was 42"), std::string::npos)
      << "[" << err << "]";
}

// "uhfctl inventory --watch | head -1": once the reader of the lines has
// gone, the watch ends quietly with 141 (128 + SIGPIPE), as a program a
// closed pipe ends does.
TEST_F(CliReaderTest, AClosedPipeEndsAWatchQuietly) {
  Child c = Spawn({"--port", reader.SlavePath(), "inventory", "--watch", "--interval", "0"},
                  Stream::BrokenPipe);
  const std::string err = ReadAll(c.err);
  EXPECT_EQ(WaitExit(c.pid), 141) << err;
  EXPECT_EQ(err, "");
}

TEST(CliProgram, VersionComesFromTheBuild) {
  Child c = Spawn({"--version"});
  EXPECT_EQ(ReadAll(c.out).rfind("uhfctl ", 0), 0u);
  ReadAll(c.err);
  EXPECT_EQ(WaitExit(c.pid), 0);
}

}  // namespace

#endif  // UHFCTL_PATH
