// SPDX-License-Identifier: Apache-2.0
// A round's CPU at the line's own pace: the virtual reader (3 tags) replies
// at 9600 baud, byte by byte, on a pseudo-terminal, as a reader on a native
// UART or an RS-485 adapter does. The reader runs in a child process, so
// the process's CPU time is the link's and the tool's alone. Two ways, in
// turn:
//   session  reader::Session::Inventory over the link;
//   uhfctl   uhfctl inventory --rounds N --interval 0 with its output lines.
// Prints, per way, the median CPU per round (user and system, all threads),
// the median round time and how many readers one processor could serve at
// that rate (round time / CPU per round).
//
//   paced_round [rounds=200] [session|uhfctl|all]
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/percentile.h"
#include "bench/uhfctl_rounds.h"
#include "link/serial.h"
#include "reader/inventory.h"
#include "reader/session.h"
#include "sim/virtual_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTags = 3;

double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stamp {
  Clock::time_point at;
  double cpuMs = 0;
};

struct Rounds {
  std::vector<double> cpuMs, wallMs;
  void Add(const Stamp& from, const Stamp& to) {
    cpuMs.push_back(to.cpuMs - from.cpuMs);
    wallMs.push_back(Ms(to.at - from.at));
  }
};

Stamp Now() { return {Clock::now(), CpuMs()}; }

// The reader in a child process; its pseudo-terminal's path comes back
// through a pipe, and closing the other pipe stops it.
struct ChildReader {
  pid_t pid = -1;
  int stopFd = -1;
  std::string path;

  bool Start() {
    int pathPipe[2], stopPipe[2];
    if (::pipe(pathPipe) != 0 || ::pipe(stopPipe) != 0) return false;
    pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      ::close(pathPipe[0]);
      ::close(stopPipe[1]);
      sim::Options options;
      options.paced = true;
      options.tagCount = kTags;
      sim::VirtualReader reader(options);
      const bool started = reader.Start();
      const std::string slave = started ? reader.SlavePath() : std::string();
      (void)!::write(pathPipe[1], slave.data(), slave.size());
      ::close(pathPipe[1]);
      char c;
      while (::read(stopPipe[0], &c, 1) > 0) {
      }
      reader.Stop();
      ::_exit(started ? 0 : 1);
    }
    ::close(pathPipe[1]);
    ::close(stopPipe[0]);
    stopFd = stopPipe[1];
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(pathPipe[0], buffer, sizeof buffer)) > 0) path.append(buffer, n);
    ::close(pathPipe[0]);
    return !path.empty();
  }
  ~ChildReader() {
    if (stopFd >= 0) ::close(stopFd);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

bool SessionRounds(const std::string& path, int rounds, Rounds& out) {
  TSerial link;
  if (!link.Open(path, 9600)) return false;
  reader::Session session(link, 1);
  if (!session.Inventory().ok()) return false;  // the receive thread starts
  Stamp last = Now();
  for (int i = 0; i < rounds; ++i) {
    const auto result = session.Inventory();
    const Stamp now = Now();
    out.Add(last, now);
    last = now;
    if (!result.ok() || result.value.size() != kTags) return false;
  }
  return true;
}

bool UhfctlRounds(const std::string& path, int rounds, Rounds& out) {
  const auto flushes = bench::UhfctlFlushes(path, rounds, Now);
  if (!flushes) return false;
  // The first round has no round before it to count from.
  for (int i = 1; i <= rounds && i < static_cast<int>(flushes->size()); ++i)
    out.Add((*flushes)[i - 1], (*flushes)[i]);
  return true;
}

void Print(const char* name, const Rounds& r) {
  const double cpu = Percentile(r.cpuMs, 0.5);
  const double wall = Percentile(r.wallMs, 0.5);
  std::printf(
      "  %-8s CPU per round median %.3f ms  p90 %.3f ms  round %.1f ms  readers per processor "
      "%.0f  (%zu rounds)\n",
      name, cpu, Percentile(r.cpuMs, 0.9), wall, cpu > 0 ? wall / cpu : 0.0, r.cpuMs.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string only = argc > 2 && std::string(argv[2]) != "all" ? argv[2] : "";
  ChildReader reader;  // before any thread of this process starts
  if (!reader.Start()) {
    std::fprintf(stderr, "cannot start the virtual reader\n");
    return 1;
  }
  Rounds session, uhfctl;
  if ((only.empty() || only == "session") && !SessionRounds(reader.path, rounds, session)) {
    std::fprintf(stderr, "a session round failed\n");
    return 1;
  }
  if ((only.empty() || only == "uhfctl") && !UhfctlRounds(reader.path, rounds, uhfctl)) {
    std::fprintf(stderr, "a uhfctl round failed\n");
    return 1;
  }
  std::printf(
      "one inventory round at 9600 baud (paced virtual reader, %d tags, pseudo-terminal):\n",
      kTags);
  if (!session.cpuMs.empty()) Print("session", session);
  if (!uhfctl.cpuMs.empty()) Print("uhfctl", uhfctl);
  std::printf("  target: at most 0.1 ms of CPU per round\n");
  return 0;
}
