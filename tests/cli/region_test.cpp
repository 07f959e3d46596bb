// SPDX-License-Identifier: Apache-2.0
// --region before a block is sent, and params check for audits: values
// outside named one per line, nothing sent unless allowed, no region: no
// change at all.
#include "cli_fixture.h"

namespace {

using Frames = std::vector<std::vector<std::uint8_t>>;

// Frames after the reads: the parameter write is the only one with access 31.
bool WroteParameters(const Frames& frames) {
  for (const auto& f : frames)
    if (f.size() > 4 && f[3] == 0x81 && f[4] == 0x31) return true;
  return false;
}

TEST_F(CliReaderTest, RegionGuardRefusesValuesOutsideUnlessAllowed) {
  // The factory hop channels (902.5–925.5 MHz) are all outside EU's band.
  auto r = Cli({"params", "set", "power=20", "--region", "eu"});
  EXPECT_EQ(r.rc, 2) << r.err;
  EXPECT_NE(r.err.find("uhfctl: params set: hop channel 4 = 915.5 MHz is outside EU 865–868 MHz\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("nothing sent"), std::string::npos) << r.err;
  EXPECT_FALSE(WroteParameters(reader.ReceivedFrames()));

  // The EU preset's channel, power inside 2 W ERP with a 6 dBi antenna.
  reader.ClearReceived();
  r = Cli({"params", "set", "frequency_mode=fixed", "fixed_channel_mhz=867.5", "power=26",
           "--region", "EU", "--antenna-gain", "6", "--cable-loss", "1"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(WroteParameters(reader.ReceivedFrames()));

  // Over the power limit: named, refused; allowed, sent and noted.
  reader.ClearReceived();
  r = Cli({"params", "set", "power=30", "--region", "eu", "--antenna-gain", "6"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("gives 33.9 dBm (2.43 W) ERP, over the 2 W ERP of EU 865–868 MHz"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(WroteParameters(reader.ReceivedFrames()));
  r = Cli({"params", "set", "power=30", "--region", "eu", "--antenna-gain", "6",
           "--allow-outside-region"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(reader.Parameters()[0], 30);
}

TEST_F(CliReaderTest, ParamsCheckAuditsAFileOrTheReader) {
  // The reader's own (factory) block against the US: all inside.
  auto r = Cli({"params", "check", "--region", "us"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // A file, without the reader: each value outside on stdout, status 1.
  r = Cli({"params", "check", "--region", "us", "--antenna-gain", "8", "--cable-loss", "1", "-"},
          "{\"power\": 30}");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(r.out,
            "power 30 dBm with 8.0 dBi antenna gain and 1.0 dB cable loss gives 37.0 dBm "
            "(5.01 W) EIRP, over the 4 W EIRP of US 902–928 MHz\n");
}

TEST(CliRegionUsage, BadValuesAreUsageErrors) {
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"params", "check", "--region", "xx"},
            "uhfctl: params check: --region must be one of eu, eu-upper, us"},
           {{"params", "check"}, "uhfctl: params check: --region is needed"},
           {{"params", "set", "power=1", "--antenna-gain", "6"},
            "--antenna-gain goes with --region"},
           {{"params", "set", "power=1", "--region", "eu", "--cable-loss", "31"},
            "--cable-loss must be 0 to 30 dB, got '31'"},
       }) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.rc, 2) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

}  // namespace
