// SPDX-License-Identifier: Apache-2.0
// uhfctl: every reader operation from the command line.
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/run.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnStopSignal(int signal) {
  stopRequested.store(true);
  // A second Ctrl-C ends the program at once, the usual way.
  std::signal(signal, SIG_DFL);
}

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
#ifdef SIGPIPE
  // A closed pipe (uhfctl inventory --watch | head) shows up as a failed
  // write on stdout, and the watch ends like any other.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

#ifndef _WIN32
// Descriptors 0 to 2 that are closed at start would be handed out to the
// port, and the output written onto the reader's line. Park /dev/null on
// them before anything opens; true when stdout was one of them.
bool ReserveStandardDescriptors() {
  bool stdoutClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) stdoutClosed = true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return stdoutClosed;
}
#else
bool ReserveStandardDescriptors() { return false; }
#endif

}  // namespace

int main(int argc, char** argv) {
  static_assert(std::atomic<bool>::is_always_lock_free);
  const bool stdoutClosed = ReserveStandardDescriptors();
  CatchStopSignals();
  cli::Environment env;
  env.stdoutClosed = stdoutClosed;
  if (const char* port = std::getenv("UHFCTL_PORT")) env.defaultPort = port;
  env.stop = &stopRequested;
  return cli::Run({argv + 1, argv + argc}, env);
}
