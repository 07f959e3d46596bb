// uhfctl: every reader operation from the command line.
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/run.h"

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

}  // namespace

int main(int argc, char** argv) {
  static_assert(std::atomic<bool>::is_always_lock_free);
  CatchStopSignals();
  cli::Environment env;
  if (const char* port = std::getenv("UHFCTL_PORT")) env.defaultPort = port;
  env.stop = &stopRequested;
  return cli::Run({argv + 1, argv + argc}, env);
}
