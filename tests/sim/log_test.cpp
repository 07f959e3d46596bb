// SPDX-License-Identifier: Apache-2.0
// The reader's log: every frame in the shared trace format, notes for what
// was dropped or withheld, the password masked unless revealed.
#include <sstream>

#include "sim_line.h"

namespace simtest {
namespace {

// The parameter block's password bytes (24 D3) are frame positions 31, 32.
const char kBlockBeforePassword[] =
    " 1E 01 6E 54 5D 66 6E 77 82 02 0A 00 06 00 1E 0A 0F 01 10 01 01 02 00 02 00";

class SimLog : public SimLine, public ::testing::WithParamInterface<bool> {
 protected:
  sim::Options ReaderOptions() const override {
    sim::Options options = Unpaced();
    options.log = &log_;
    options.revealSecrets = GetParam();
    return options;
  }
  mutable std::ostringstream log_;
};

TEST_P(SimLog, EveryFrameAndNoteInTheTraceFormat) {
  const bool reveal = GetParam();
  Bytes write = Hex("7C 01 00 81 31 1C");
  const auto block = sim::DefaultParameters();
  write.insert(write.end(), block.begin(), block.end());
  Exchange(WithChecksum(write));
  // A bad checksum, then the frame that follows it.
  Send(Hex("7C 01 00 30 31 00 23 7C 01 00 30 31 00 22"));
  ReadReply();
  Exchange(WithChecksum(Hex("7C 01 00 81 32 00")));
  reader_->SetFault(sim::Fault::NoReply, 0, 1);
  Send(WithChecksum(Hex("7C 01 00 10 32 00")));
  // A header promising 35 bytes: only the idle line ends it, and the
  // identification inside it is then still answered.
  Bytes stalled = Hex("7C 01 00 81 31 1C");
  stalled.insert(stalled.end(), kIdentify.begin(), kIdentify.end());
  Send(stalled);
  EXPECT_EQ(ToHex(ReadReply()), ToHex(IdentReply(1)));
  reader_->Stop();

  const std::string password = reveal ? " 24 D3" : " ** **";
  const std::vector<std::string> expected = {
      std::string("cmd 7C 01 00 81 31 1C") + kBlockBeforePassword + password + " 20 33",
      "rep CC 01 00 81 00 00 B2",
      "--- bad checksum: 7C 01 00 30 31 00 23",
      "cmd 7C 01 00 30 31 00 22",
      "rep CC 01 00 30 00 00 03",
      "cmd 7C 01 00 81 32 00 D0",
      std::string("rep CC 01 00 81 00 1C") + kBlockBeforePassword + password + " 20 14",
      "cmd 7C 01 00 10 32 00 41",
      "--- no reply: fault noreply",
      "--- stalled frame dropped: 7C 01 00 81 31 1C 7C FF FF 82 32 00 D2",
      "cmd 7C FF FF 82 32 00 D2",
      "rep" + ToHex(IdentReply(1)),
  };
  // Each line: milliseconds since the start (at least ten characters, three
  // decimals, never going back), a blank, the rest.
  std::istringstream lines(log_.str());
  std::vector<std::string> got;
  double lastMs = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto blank = line.find(' ', line.find_first_not_of(' '));
    ASSERT_NE(blank, std::string::npos) << line;
    const std::string stamp = line.substr(0, blank);
    EXPECT_GE(stamp.size(), 10u) << line;
    EXPECT_EQ(stamp.find_first_not_of(" 0123456789."), std::string::npos) << line;
    EXPECT_EQ(stamp.rfind('.'), stamp.size() - 4) << line;
    const double ms = std::stod(stamp);
    EXPECT_GE(ms, lastMs) << line;
    lastMs = ms;
    got.push_back(line.substr(blank + 1));
  }
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Secrets, SimLog, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Revealed" : "Masked"; });

}  // namespace
}  // namespace simtest
