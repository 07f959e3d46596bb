// SPDX-License-Identifier: Apache-2.0
// Regions on the reader's channel grid: the presets, and the guard's
// findings for channels and radiated power.
#include <gtest/gtest.h>

#include "reader/channel_table.h"
#include "reader/parameter_fields.h"
#include "reader/regions.h"

namespace {

using namespace reader;

std::vector<std::string> Frequencies(const std::vector<int>& channels) {
  std::vector<std::string> texts;
  for (int k : channels) texts.push_back(MegahertzText(ChannelKHz(k)));
  return texts;
}

TEST(Regions, PresetsOnTheGrid) {
  struct Case {
    const char* id;
    bool hopping;
    std::vector<std::string> channels;
    const char* noteHas;
  };
  const Case cases[] = {
      {"eu", false, {"867.5 MHz"}, "only 867.5 MHz"},
      {"EU-Upper", false, {"917.5 MHz"}, "only 917.5 MHz"},
      {"jp", false, {"918.0 MHz"}, "only 918.0 MHz"},
      {"cn", false, {}, "no point of the reader's 0.5 MHz grid"},
      {"us",
       true,
       {"902.5 MHz", "907.5 MHz", "912.5 MHz", "917.5 MHz", "922.5 MHz", "927.5 MHz"},
       "at least 50 hop channels"},
      // Three grid points fit 865–867 MHz with 200 kHz channels: one, fixed.
      {"in", false, {"866.0 MHz"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Region* region = FindRegion(c.id);
    ASSERT_NE(region, nullptr);
    const RegionPreset preset = PresetFor(*region);
    EXPECT_EQ(preset.hopping, c.hopping);
    EXPECT_EQ(Frequencies(preset.channels), c.channels);
    EXPECT_NE(preset.note.find(c.noteHas), std::string::npos) << preset.note;
  }
  EXPECT_EQ(LegalChannels(*FindRegion("us")).size(), 51u);
  EXPECT_EQ(FindRegion("xx"), nullptr);
}

// A preset passes its own guard; every value outside is named once.
TEST(Regions, GuardNamesEveryValueOutside) {
  ParameterBlock block = FactoryBlock();
  SetFieldValue(block, Field(Param::Power), 20);
  for (const Region& region : Regions()) {
    SCOPED_TRACE(std::string(region.id));
    ParameterBlock preset = block;
    if (ApplyPreset(PresetFor(region), preset)) {
      EXPECT_EQ(OutsideRegion(preset, region, {}), std::vector<std::string>{});
    }
  }

  const Region& eu = *FindRegion("eu");
  ApplyPreset({true, {14, 14, 14, 17, 14, 14}, ""}, block);  // 867.5, and 869.0 fourth
  EXPECT_EQ(OutsideRegion(block, eu, {}),
            std::vector<std::string>{"hop channel 4 = 869.0 MHz is outside EU 865–868 MHz"});

  ApplyPreset({false, {123}, ""}, block);  // 922.0 MHz: in the band, between centres
  EXPECT_EQ(OutsideRegion(block, *FindRegion("cn"), {}),
            std::vector<std::string>{
                "fixed channel = 922.0 MHz is not a channel centre of China 920–925 MHz"});
}

TEST(Regions, RadiatedPowerAgainstTheLimitsThatAreKnown) {
  ParameterBlock block = FactoryBlock();
  ApplyPreset(PresetFor(*FindRegion("us")), block);
  SetFieldValue(block, Field(Param::Power), 30);
  // 30 dBm + 6 dBi − 0 dB = 36 dBm = 4 W EIRP: the limit itself.
  EXPECT_TRUE(OutsideRegion(block, *FindRegion("us"), {6, 0}).empty());
  EXPECT_EQ(OutsideRegion(block, *FindRegion("us"), {8, 1}),
            std::vector<std::string>{
                "power 30 dBm with 8.0 dBi antenna gain and 1.0 dB cable loss gives 37.0 dBm "
                "(5.01 W) EIRP, over the 4 W EIRP of US 902–928 MHz"});
  // ERP is EIRP less 2.15 dB: 30 + 6 gives 33.85 dBm, over 2 W ERP (33.0 dBm).
  ApplyPreset(PresetFor(*FindRegion("eu")), block);
  const auto eu = OutsideRegion(block, *FindRegion("eu"), {6, 0});
  ASSERT_EQ(eu.size(), 1u);
  EXPECT_NE(eu[0].find("33.9 dBm (2.43 W) ERP, over the 2 W ERP"), std::string::npos) << eu[0];
  // No confirmed limit: no power finding, however strong.
  ApplyPreset(PresetFor(*FindRegion("kr")), block);
  EXPECT_TRUE(OutsideRegion(block, *FindRegion("kr"), {20, 0}).empty());
}

TEST(Regions, FrequencyTexts) {
  EXPECT_EQ(MegahertzText(869'000), "869.0 MHz");
  EXPECT_EQ(MegahertzText(920'125), "920.125 MHz");
  EXPECT_EQ(MegahertzText(916'300), "916.3 MHz");
}

}  // namespace
