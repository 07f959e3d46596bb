// SPDX-License-Identifier: Apache-2.0
#include "sim/pty_line.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kExclusiveCheckPeriod = std::chrono::milliseconds(20);

}  // namespace

std::unique_ptr<PtyLine> PtyLine::Open() {
  std::unique_ptr<PtyLine> line(new PtyLine);
  if (!line->pty_.Open()) return nullptr;
  return line;
}

PtyLine::~PtyLine() { pty_.Close(); }

int PtyLine::Write(const std::uint8_t* bytes, int count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int done = 0;
  while (done < count) {
    const ssize_t written =
        ::write(pty_.master, bytes + done, static_cast<std::size_t>(count - done));
    if (written > 0) {
      done += static_cast<int>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) {
      hungUp_ = true;
      break;
    }
    // The line is full (nobody reading): wait for room until the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{pty_.master, POLLOUT, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
  }
  return done;
}

int PtyLine::InQueue() {
  int waiting = 0;
  return ::ioctl(pty_.master, FIONREAD, &waiting) == 0 ? waiting : 0;
}

int PtyLine::ReadNow(std::uint8_t* buffer, int max) {
  const ssize_t n = ::read(pty_.master, buffer, static_cast<std::size_t>(std::max(max, 0)));
  return n > 0 ? static_cast<int>(n) : 0;
}

void PtyLine::PurgeInput() {
  std::uint8_t sink[256];
  while (ReadNow(sink, sizeof sink) > 0) {
  }
}

port::WaitResult PtyLine::WaitReadable(int timeoutMs) {
  // A tool that died leaves the line marked for exclusive use: free it
  // within a poll period so the next tool can open it at once.
  if (const auto now = Clock::now(); now - lastExclusiveCheck_ >= kExclusiveCheckPeriod) {
    lastExclusiveCheck_ = now;
    pty_.ClearAbandonedExclusive();
  }
  pollfd p{pty_.master, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return port::WaitResult::TimedOut;
  if (ready > 0 && (p.revents & POLLIN)) return port::WaitResult::Readable;
  // Hang-up or error: should not happen while slaveHold keeps the line up.
  hungUp_ = true;
  return port::WaitResult::HungUp;
}

}  // namespace sim
