// SPDX-License-Identifier: Apache-2.0
// Named parameter fields: every field's text and JSON form reads back to
// the same bytes, and values out of range are refused.
#include <gtest/gtest.h>

#include "cli/parameter_text.h"
#include "sim/reader_state.h"

using reader::ParameterBlock;

namespace {

using namespace cli;

// Turns parameter blocks into named text and JSON values and back through ParameterPatch,
// comparing the resulting bytes. A patch gathers fields by SetText or SetJson, which return an
// error or nothing, and ApplyTo then lays them over a base block. The choice of base matters: an
// empty one shows which bytes the fields supply, while a filled one supplies the bytes no field
// owns.
ParameterBlock Factory() { return sim::DefaultParameters(); }

TEST(ParameterFields, TextAndJsonFormsRoundTrip) {
  ParameterBlock odd = Factory();
  odd[9] = 0;   // a work mode without a name shows as its number
  odd[17] = 0;  // no antenna
  odd[18] = 0x11;
  for (const ParameterBlock& block : {Factory(), odd}) {
    ParameterPatch byText, byJson;
    for (const auto& f : ParameterFields()) {
      ASSERT_FALSE(byText.SetText(FieldName(f), FieldText(f, block))) << FieldName(f);
      ASSERT_FALSE(byJson.SetJson(FieldName(f), FieldJson(f, block))) << FieldName(f);
    }
    if (block == Factory()) {
      // Over an empty base, a byte that no field sets stays 0, so a field missing from the patch
      // would show up here as a difference.
      EXPECT_EQ(byText.ApplyTo({}), [&] {
        ParameterBlock b = block;
        b[21] = b[22] = b[23] = b[27] = 0;  // fixed bytes belong to no field
        return b;
      }());
    }
    // Over its own source the block must come out unchanged: the fixed bytes come from the base,
    // and a field read back wrongly would alter its byte.
    EXPECT_EQ(byJson.ApplyTo(block), block);
    EXPECT_EQ(byText.ApplyTo(block), byJson.ApplyTo(block));
  }
  EXPECT_EQ(FieldText(*FindParameterField("work_mode"), odd), "0");
}

TEST(ParameterFields, ValuesByName) {
  struct Case {
    const char* name;
    const char* value;
    int byte;
    int expected;
  };
  // Channels count half-MHz steps from 860.5, so 915.5 gives (915.5 - 860.5) / 0.5 = 110 and 960
  // gives 199. The Wiegand start byte is stored less one. Antenna n sets bit n - 1 in whatever
  // order they are listed, so "4,1" gives 8 + 1 = 0x09. Byte 25 is the high half of the password.
  for (const Case& c : std::vector<Case>{{"fixed_channel_mhz", "860.5", 2, 0},
                                         {"fixed_channel_mhz", "861", 2, 1},
                                         {"fixed_channel_mhz", "915.50", 2, 110},
                                         {"fixed_channel_mhz", "960.0", 2, 199},
                                         {"wiegand_start_byte", "1", 13, 0},
                                         {"wiegand_start_byte", "256", 13, 255},
                                         {"trigger", "low-level", 11, 2},
                                         {"antennas", "4,1", 17, 0x09},
                                         {"antennas", "none", 17, 0},
                                         {"reader_type", "6b-6c", 18, 0x11},
                                         {"output", "rs485", 12, 2},
                                         {"password", "0x1234", 25, 0x12}}) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    ParameterPatch p;
    ASSERT_FALSE(p.SetText(c.name, c.value));
    EXPECT_EQ(p.ApplyTo({})[c.byte], c.expected);
  }
  // 860 and 960.5 lie one step outside the channel range, and 900.7 falls between two steps. 65536
  // is one more than 16 bits hold, and the last hop list has seven channels where a block holds
  // six.
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"fixed_channel_mhz", "860"},
           {"fixed_channel_mhz", "960.5"},
           {"fixed_channel_mhz", "900.7"},
           {"fixed_channel_mhz", "900."},
           {"wiegand_start_byte", "0"},
           {"antennas", "5"},
           {"antennas", "1,,2"},
           {"antennas", ""},  // "none" says no antenna; an empty value is a slip
           {"antennas", ","},
           {"fixed_channel_mhz", "byte:256"},
           {"fixed_channel_mhz", "byte:"},
           {"fixed_channel_mhz", "byte:-1"},
           {"power", "-1"},
           {"power", ""},
           {"work_mode", "Timing"},
           {"buzzer", "yes"},
           {"password", "65536"},
           {"hop_channels_mhz", "902.5,907,911.5,915.5,920,925.5,930"}}) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    ParameterPatch p;
    const auto error = p.SetText(name, value);
    ASSERT_TRUE(error);
    // rfind with position 0 tests for a prefix: each refusal must open with the field's own name.
    EXPECT_EQ(error->rfind(std::string(name) + ": expected ", 0), 0u) << *error;
  }
}

// A reader can hold a channel byte past 960 MHz; "params get" shows it in a
// form "params set" takes back, and notes it.
TEST(ParameterFields, ChannelBytesBeyondTheListReadBack) {
  ParameterBlock block = Factory();
  block[2] = 200;  // one past 960 MHz
  // The hop channels start at byte 3, so byte 5 is the third in the list.
  block[5] = 255;
  const auto& fixed = *FindParameterField("fixed_channel_mhz");
  const auto& hop = *FindParameterField("hop_channels_mhz");
  EXPECT_EQ(FieldText(fixed, block), "byte:200");
  EXPECT_EQ(FieldText(hop, block), "902.5,907,byte:255,915.5,920,925.5");
  // Channels within the range stay JSON numbers; only the odd byte becomes a string.
  EXPECT_EQ(json::Emit(FieldJson(hop, block)), "[902.5,907,\"byte:255\",915.5,920,925.5]");
  EXPECT_EQ(UnnamedValueNotes(block).size(), 2u);
  EXPECT_TRUE(UnnamedValueNotes(Factory()).empty());

  ParameterPatch byText, byJson;
  for (const ParameterField* f : {&fixed, &hop}) {
    ASSERT_FALSE(byText.SetText(FieldName(*f), FieldText(*f, block)));
    // Goes through emitted text and the parser, so the odd form must survive as real JSON and not
    // just as a value in memory.
    const auto json = json::Parse(json::Emit(FieldJson(*f, block)));
    ASSERT_TRUE(json);
    ASSERT_FALSE(byJson.SetJson(FieldName(*f), *json));
  }
  // The base is the factory block, so bytes 200 and 255 can only have come from the patches.
  EXPECT_EQ(byText.ApplyTo(Factory()), block);
  EXPECT_EQ(byJson.ApplyTo(Factory()), block);
}

}  // namespace
