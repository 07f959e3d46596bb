// SPDX-License-Identifier: Apache-2.0
// The numbered batch: one tag after another, never a number twice, and a
// tag that does not read back stops it.
#include <future>
#include <set>
#include <thread>

#include "cli_fixture.h"
#include "stubborn_reader.h"

namespace {

constexpr const char* kTemplate = "E2801160000000000000nnnn";

std::string EpcHex(const std::vector<std::uint8_t>& bank) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = 4; i < 16; ++i) s += {d[bank[i] >> 4], d[bank[i] & 15]};
  return s;
}

// True once two frames followed the last tag write: the read-back, and
// one sent after its reply came.
bool VerifiedSinceLastWrite(const std::vector<std::vector<std::uint8_t>>& frames) {
  for (std::size_t i = frames.size(); i-- > 0;)
    if (frames[i][3] == 0x12 && frames[i][4] == 0x31) return frames.size() - i > 2;
  return true;
}

TEST_F(CliReaderTest, EncodeGivesEachNewTagTheNextNumber) {
  reader.SetTagCount(1);
  std::atomic<bool> stop{false};
  // The operator: once the tag in the field carries a number, take it away
  // and put the next blank one in; meanwhile show two tags at once.
  std::thread operatorHand([&] {
    std::set<std::string> seen;
    while (!stop) {
      const std::string epc = EpcHex(reader.Bank(0, 1));
      if (epc.rfind("E2801160", 0) == 0 && seen.insert(epc).second) {
        // Not before the tool has read the number back: its read-back has
        // been answered once another frame follows it.
        while (!stop && !VerifiedSinceLastWrite(reader.ReceivedFrames()))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reader.SetTagCount(2);  // a crowd: nothing may be written
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        reader.SetTagCount(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        reader.SetTagCount(1);  // a fresh tag
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto r = Cli({"encode", "--from", "98", "--template", kTemplate, "--verify", "--count", "4",
                      "--interval", "10"},
                     "", &stop);
  stop = true;
  operatorHand.join();
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "98 E28011600000000000000098\n"
            "99 E28011600000000000000099\n"
            "100 E28011600000000000000100\n"
            "101 E28011600000000000000101\n");
  EXPECT_NE(r.err.find("next number 102"), std::string::npos) << r.err;
  // Every write frame carried a different number.
  std::set<std::vector<std::uint8_t>> written;
  int writes = 0;
  for (const auto& f : reader.ReceivedFrames()) {
    if (f[3] == 0x12 && f[4] == 0x31) {
      ++writes;
      written.insert(f);
    }
  }
  EXPECT_EQ(writes, 4);
  EXPECT_EQ(written.size(), 4u);
}

TEST_F(CliReaderTest, EncodeLeavesTagsOfThePatternAlone) {
  reader.SetTagCount(1);
  ASSERT_EQ(Cli({"write-epc", "E28011600000000000000007"}).rc, 0);
  reader.ClearReceived();
  std::atomic<bool> stop{false};
  auto batch = std::async(std::launch::async, [&] {
    return Cli({"encode", "--from", "1", "--template", kTemplate, "--interval", "10"}, "", &stop);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  const auto r = batch.get();
  EXPECT_EQ(r.rc, 0) << r.err;  // a batch ends cleanly when stopped
  EXPECT_EQ(r.out, "");
  for (const auto& f : reader.ReceivedFrames()) EXPECT_NE(f[3], 0x12) << "wrote to an encoded tag";
}

TEST(CliEncode, AVerifyFailureStopsTheBatch) {
  StubbornReader stubborn("sim:stubborn-encode");
  const auto r = RunCli({"--port", stubborn.name(), "encode", "--from", "5", "--template",
                         kTemplate, "--verify", "--count", "3"});
  EXPECT_EQ(r.rc, 6);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("uhfctl: encode: verify failed for 5: wrote E28011600000000000000005"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("next number 6"), std::string::npos) << r.err;
}

TEST(CliEncode, WithoutVerifyAStubbornTagNeverGetsANumberTwice) {
  StubbornReader stubborn("sim:stubborn-encode2");
  const auto r = RunCli({"--port", stubborn.name(), "encode", "--from", "5", "--template",
                         "E2801160000000000000xxxx", "--count", "3", "--interval", "0"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "5 E28011600000000000000005\n"
            "6 E28011600000000000000006\n"
            "7 E28011600000000000000007\n");
}

}  // namespace
