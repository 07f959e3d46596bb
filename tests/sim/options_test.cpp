// SPDX-License-Identifier: Apache-2.0
// uhfsim's own command line: a bad value names the option, the value and
// the range; a COMn that is taken ends the start before anything is
// printed; the help says what each fault does.
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>

#include "common/temp_config_home.h"
#include "sim/fault.h"
#include "sim_line.h"
#include "uhfsim_process.h"

namespace simtest {
namespace {

// The program's exit code, -1 when it did not end by exit().
int ExitCode(UhfsimProcess& p) {
  const auto status = p.WaitExit();
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(SimOptions, ABadValueNamesOptionValueAndRange) {
  for (const auto& [args, text] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--tags", "300"}, "uhfsim: --tags: expected 0 to 255, got '300'"},
           {{"--com", "0"}, "uhfsim: --com: expected 1 to 255, got '0'"},
           {{"--bus", "1,,2"}, "uhfsim: --bus: expected 1 to 256 addresses 0 to 65534"},
           {{"--bus", "1,65535"}, "uhfsim: --bus: expected 1 to 256 addresses 0 to 65534"},
           {{"--fault", "sleepy"}, "uhfsim: --fault: expected a fault name"},
           {{"--bogus"}, "uhfsim: unknown option '--bogus'"}}) {
    SCOPED_TRACE(text);
    UhfsimProcess p({args, {}, {}});
    const std::string out = p.ReadOutput();
    EXPECT_EQ(ExitCode(p), 2);
    EXPECT_EQ(out.rfind(text, 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // no usage dump
  }
}

TEST(SimOptions, ATakenComFailsBeforePrintingAnything) {
  TempConfigHome home;
  sim::VirtualReader first(Unpaced());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(first.PublishAsCom(7));
  UhfsimProcess p(
      {{"--com", "7"}, {"XDG_CONFIG_HOME=" + std::string(::getenv("XDG_CONFIG_HOME"))}, {}});
  const std::string out = p.ReadOutput();
  EXPECT_EQ(ExitCode(p), 1);
  EXPECT_EQ(out.rfind("uhfsim: cannot publish COM7", 0), 0u) << out;
}

TEST(SimOptions, HelpSaysWhatEachFaultDoes) {
  UhfsimProcess p({{"--help"}, {}, {}});
  const std::string out = p.ReadOutput();
  EXPECT_EQ(ExitCode(p), 0);
  for (const sim::Fault f : sim::kAllFaults) {
    const std::string name = sim::FaultName(f);
    const auto at = out.find("      " + name);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find(sim::FaultDescription(f)), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace simtest
