// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfctl as a function: the tests run it in-process with string streams.
#include <atomic>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace cli {

struct Environment {
  std::istream* in = &std::cin;
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
  std::string defaultPort;  // $UHFCTL_PORT; COM1 when empty
  // Set from outside (SIGINT/SIGTERM) to end a watch or a batch.
  const std::atomic<bool>* stop = nullptr;
  std::string devRoot = "/dev";  // where "ports" looks for devices
  // Descriptor 1 was closed at start (and now points at /dev/null).
  bool stdoutClosed = false;
  // Whether a failed write to out means its reader went away (a closed
  // pipe); unset: errno is EPIPE.
  std::function<bool()> outputGone;
};

// Runs one command line (without the program name); the exit status.
int Run(const std::vector<std::string>& args, const Environment& env);

}  // namespace cli
