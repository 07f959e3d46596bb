// uhfctl: every reader operation from the command line.
#include <signal.h>

#include <atomic>
#include <cstdlib>

#include "cli/run.h"

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnStopSignal(int) { stopRequested.store(true); }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A second Ctrl-C ends the program at once, the usual way.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed pipe (uhfctl inventory --watch | head) shows up as a failed
  // write on stdout, and the watch ends like any other.
  signal(SIGPIPE, SIG_IGN);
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
