// SPDX-License-Identifier: Apache-2.0
// A round's cost on a fast line: the unpaced virtual reader (3 tags) on a
// pseudo-terminal, one inventory exchange per round, run three ways on the
// same line in turns:
//   plain    a synchronous loop on the bare descriptor: write the frame,
//            poll/read until the reply is whole (the floor);
//   session  reader::Session::Inventory over the link (receive thread,
//            purge, passes, decoding);
//   uhfctl   uhfctl inventory --watch --interval 0 with its output lines
//            (time between two rounds' flushes).
// Prints each one's median and its ratio to the plain loop twice: first
// with every thread kept to the processor the process starts on, so the
// figures measure the work of each way rather than where a shared machine
// happens to place its threads (target for uhfctl: at most 1.2), then as an
// ordinary process whose threads go anywhere, where the hand-over between
// threads on different processors counts too (target: at most 1.5).
//
//   round_cost [rounds=3000] [plain|session|uhfctl|all] [pinned|spread]
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <termios.h>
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
#include "wire/frame.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTags = 3;
constexpr int kTurnRounds = 100;  // the ways take turns of this many rounds

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Rounds of the plain loop; false when a reply did not come whole.
bool PlainRounds(const std::string& path, int rounds, std::vector<double>& ms) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &tio);
  ::tcflush(fd, TCIOFLUSH);
  const CommandFrame frame = BuildInventory(1);
  std::uint8_t reply[wire::kRxBufferSize];
  bool ok = true;
  for (int i = 0; i < rounds && ok; ++i) {
    const auto start = Clock::now();
    ok = ::write(fd, frame.data(), static_cast<std::size_t>(frame.count)) == frame.count;
    int got = 0, need = wire::kInventoryFirstRecordPosition;
    while (ok && got < need) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) {
        ok = false;
        break;
      }
      const ssize_t n = ::read(fd, reply + got, static_cast<std::size_t>(need - got));
      if (n > 0) got += static_cast<int>(n);
      if (got >= wire::kInventoryFirstRecordPosition)
        need = wire::InventoryReplySize(reply[wire::kInventoryCountPosition],
                                        reply[wire::kInventoryRecordLengthPosition]);
    }
    ms.push_back(Ms(Clock::now() - start));
  }
  ::close(fd);
  return ok;
}

bool SessionRounds(const std::string& path, int rounds, std::vector<double>& ms) {
  TSerial link;
  if (!link.Open(path, 9600)) return false;
  reader::Session session(link, 1);
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const auto result = session.Inventory();
    ms.push_back(Ms(Clock::now() - start));
    if (!result.ok() || result.value.size() != kTags) return false;
  }
  return true;
}

bool UhfctlRounds(const std::string& path, int rounds, std::vector<double>& ms) {
  const auto flushes = bench::UhfctlFlushes(path, rounds, [] { return Clock::now(); });
  if (!flushes) return false;
  // One flush per round, then the final ones: the first round has no
  // round before it to count from.
  for (int i = 1; i <= rounds && i < static_cast<int>(flushes->size()); ++i)
    ms.push_back(Ms((*flushes)[i] - (*flushes)[i - 1]));
  return true;
}

struct Ways {
  std::vector<double> plain, session, uhfctl;
};

// The three ways in turns against one reader; false when a round failed.
bool RunWays(int rounds, const std::string& only, Ways& ways) {
  sim::Options options;
  options.paced = false;
  options.tagCount = kTags;
  sim::VirtualReader reader(options);
  if (!reader.Start()) {
    std::fprintf(stderr, "cannot start the virtual reader\n");
    return false;
  }
  const std::string path = reader.SlavePath();
  const int turn = rounds < kTurnRounds ? rounds : kTurnRounds;
  auto runs = [&](const char* way) { return only.empty() || only == way; };
  for (int t = 0; t < rounds / turn; ++t) {
    if ((runs("plain") && !PlainRounds(path, turn, ways.plain)) ||
        (runs("session") && !SessionRounds(path, turn, ways.session)) ||
        (runs("uhfctl") && !UhfctlRounds(path, turn, ways.uhfctl))) {
      std::fprintf(stderr, "a round failed\n");
      return false;
    }
  }
  reader.Stop();
  return true;
}

void Print(const char* how, const Ways& ways, double target) {
  const double base = Percentile(ways.plain, 0.5);
  std::printf("%s:\n", how);
  auto print = [&](const char* name, const std::vector<double>& v) {
    const double median = Percentile(v, 0.5);
    std::printf("  %-8s median %.4f ms  p99 %.4f ms  ratio to plain %.2f  (%zu rounds)\n", name,
                median, Percentile(v, 0.99), base > 0 ? median / base : 0.0, v.size());
  };
  print("plain", ways.plain);
  print("session", ways.session);
  print("uhfctl", ways.uhfctl);
  std::printf("  target: uhfctl at most %.1f times the plain loop\n", target);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3000;
  // A way named as second argument runs alone (for a profiler); "all" runs
  // the three.
  const std::string only = argc > 2 && std::string(argv[2]) != "all" ? argv[2] : "";
  const std::string how = argc > 3 ? argv[3] : "";
  std::printf("one inventory round, unpaced virtual reader on a pseudo-terminal, %d tags\n", kTags);
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (how != "spread") {
    // The threads started from here on (the reader's, the link's) follow.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    Ways pinned;
    if (!RunWays(rounds, only, pinned)) return 1;
    Print("pinned to one processor", pinned, 1.2);
    sched_setaffinity(0, sizeof all, &all);
  }
  if (how != "pinned") {
    Ways spread;
    if (!RunWays(rounds, only, spread)) return 1;
    Print("as an ordinary process (threads anywhere)", spread, 1.5);
  }
  return 0;
}
