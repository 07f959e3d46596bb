// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs uhfctl in-process against a virtual reader on a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "sim/virtual_reader.h"

// Runs a command line inside the test process and hands back its exit code and both output streams
// as text. CliReaderTest gives each test its own unpaced virtual reader, started in SetUp, and
// puts that reader's port and the timeout in front of the arguments. A test can then check the
// output first and the reader's memory and received frames after it.
struct CliResult {
  int rc = -1;
  std::string out, err;
};

inline CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "",
                        const std::atomic<bool>* stop = nullptr) {
  std::istringstream in(input);
  std::ostringstream out, err;
  cli::Environment env;
  env.in = &in;
  env.out = &out;
  env.err = &err;
  env.stop = stop;
  CliResult r;
  r.rc = cli::Run(args, env);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Splits at \n only: a CRLF line keeps its \r, and a final newline adds no empty line.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

class CliReaderTest : public ::testing::Test {
 protected:
  static constexpr const char* kTimeoutMs = "400";  // room for a loaded machine

  sim::VirtualReader reader{[] {
    sim::Options o;
    o.paced = false;
    return o;
  }()};

  void SetUp() override { ASSERT_TRUE(reader.Start()); }

  // uhfctl --port <the reader> --timeout 400 args...
  CliResult Cli(std::vector<std::string> args, const std::string& input = "",
                const std::atomic<bool>* stop = nullptr) {
    args.insert(args.begin(), {"--port", reader.SlavePath(), "--timeout", kTimeoutMs});
    return RunCli(args, input, stop);
  }
};
