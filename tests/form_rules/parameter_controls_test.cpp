// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/parameter_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "reader/parameters.h"
using reader::BuildParameterRead;
using reader::BuildParameterWrite;
using reader::ParameterBlock;

using namespace ui::form_rules;

namespace {

// Checks the path from the parameter page's controls to the 28-byte block and its frames, and back
// from a reply to the controls. Defaults supplies a known set of controls, Encode turns controls
// into a block, and Reply wraps a block so that the decoder can read it. The tables change one
// thing at a time from the defaults, so a failure points at a single control or byte. Block
// positions count from 0 inside the block, which itself starts at position 6 of the frame.
std::vector<std::uint8_t> Bytes(const CommandFrame& f) {
  return {f.bytes.begin(), f.bytes.begin() + f.count};
}

// The password is set before FactoryDefaults runs because that call keeps the password it is
// given, and an empty one would make encoding fail.
ParameterControls Defaults(const std::string& password = "9427") {
  ParameterControls c;
  c.password = password;
  return FactoryDefaults(c);
}

ParameterBlock Encode(const ParameterControls& c) {
  Converted<ParameterBlock> block = EncodeParameterBlock(c);
  // The failure is recorded first so that the offending text appears in the output; std::get then
  // throws on an error and ends the calling test.
  if (auto* error = std::get_if<ConversionError>(&block)) ADD_FAILURE() << error->text;
  return std::get<ParameterBlock>(block);
}

// A successful reply carrying `block` at positions 6 to 33.
std::vector<std::uint8_t> Reply(const ParameterBlock& block, std::uint8_t status = 0x00) {
  // A write frame already has the block where a reply carries it, so only bytes 0 and 4 are
  // replaced. The last byte stays the checksum of the write frame.
  std::vector<std::uint8_t> r = Bytes(BuildParameterWrite(1, block));
  r[0] = 0xCC;
  r[4] = status;
  return r;
}

}  // namespace

TEST(ParameterFrames, SaveWithFactoryDefaultsSendsTheKnownFrame) {
  // Selections are stored in different ways: the work mode goes out as item + 1, while channels go
  // out as the item itself. Password 9427 is 0x24D3 and is sent high byte first, as 0x24 and 0xD3.
  const std::vector<std::uint8_t> expected = {
      0x7C, 0x01, 0x00, 0x81, 0x31, 0x1C,                          // header, length 28
      0x1E, 0x01, 0x6E, 0x54, 0x5D, 0x66, 0x6E, 0x77, 0x82, 0x02,  // block 0-9
      0x0A, 0x00, 0x06, 0x00, 0x1E, 0x0A, 0x0F, 0x01, 0x10, 0x01,  // block 10-19
      0x01, 0x02, 0x00, 0x02, 0x00, 0x24, 0xD3, 0x20,              // block 20-27, password 9427
      0x33};                                                       // checksum
  EXPECT_EQ(Bytes(BuildParameterWrite(1, Encode(Defaults()))), expected);
}

TEST(ParameterFrames, CheckReaderFrameCarriesTheAddress) {
  // Only the low 16 bits of the address are sent, low byte first, so 0x30102 becomes 02 01 and the
  // 3 is dropped. The last byte brings the sum of the frame to 0 modulo 256: the others add up to
  // 0x132, and 0x32 + 0xCE is 0x100.
  EXPECT_EQ(Bytes(BuildParameterRead(0x30102)),
            (std::vector<std::uint8_t>{0x7C, 0x02, 0x01, 0x81, 0x32, 0x00, 0xCE}));
}

// Numbers out of range are cut to a byte, not refused: 300 is 0x12C and leaves 0x2C. Offset is
// stored less one, so 0 and 256 both end as 0xFF. An unselected list item is -1, which gives 0xFF
// where the item is stored directly and 0x00 where one is added. Password 70000 is 0x11170, so its
// high byte is 0x11 and its low byte 0x70.
TEST(ParameterEncode, ValuesGoIntoBytesAsTheirLow8Bits) {
  struct Case {
    const char* what;
    std::function<void(ParameterControls&)> change;
    // Position within the block, not within the frame: block byte 10 travels at frame position 16.
    int byte;
    std::uint8_t expected;
  } cases[] = {
      {"interval 300", [](auto& c) { c.readInterval = "300"; }, 10, 0x2C},
      {"offset 0", [](auto& c) { c.offset = "0"; }, 13, 0xFF},
      {"offset 256", [](auto& c) { c.offset = "256"; }, 13, 0xFF},
      {"pulse period -1", [](auto& c) { c.pulsePeriod = "-1"; }, 16, 0xFF},
      {"anti-collision 9", [](auto& c) { c.idInterval = "9"; }, 19, 0x09},
      {"power unselected", [](auto& c) { c.power = -1; }, 0, 0xFF},
      {"work mode unselected", [](auto& c) { c.workMode = -1; }, 9, 0x00},
      {"output unselected", [](auto& c) { c.outputMode = -1; }, 12, 0x00},
      {"channel unselected", [](auto& c) { c.hop[5] = -1; }, 8, 0xFF},
      {"trigger low level", [](auto& c) { c.trigger = 1; }, 11, 0x02},
      {"trigger unselected", [](auto& c) { c.trigger = -1; }, 11, 0x00},
      {"fixed frequency", [](auto& c) { c.hopping = false; }, 1, 0x00},
      {"all antennas",
       [](auto& c) {
         // Each antenna has one bit, the first in bit 0, so all four give 0x0F.
         c.antenna = {true, true, true, true};
       },
       17, 0x0F},
      {"type 6B", [](auto& c) { c.check6C = false, c.check6B = true; }, 18, 0x01},
      {"type multi", [](auto& c) { c.check6C = false, c.check6CMulti = true; }, 18, 0x20},
      {"type 6B-6C", [](auto& c) { c.check6C = false, c.check6C6B = true; }, 18, 0x11},
      {"no type", [](auto& c) { c.check6C = false; }, 18, 0x00},
      {"buzzer off", [](auto& c) { c.buzzerOn = false; }, 20, 0x00},
      {"encryption on", [](auto& c) { c.encryptEnabled = true; }, 24, 0x01},
      {"password 0042 high", [](auto& c) { c.password = "0042"; }, 25, 0x00},
      {"password 0042 low", [](auto& c) { c.password = "0042"; }, 26, 0x2A},
      {"password 65535 high", [](auto& c) { c.password = "65535"; }, 25, 0xFF},
      {"password 70000 high", [](auto& c) { c.password = "70000"; }, 25, 0x11},
      {"password 70000 low", [](auto& c) { c.password = "70000"; }, 26, 0x70},
      // div truncates toward zero: -257 div 256 is -1, not -2.
      {"password -257 high", [](auto& c) { c.password = "-257"; }, 25, 0xFF},
      {"password -257 low", [](auto& c) { c.password = "-257"; }, 26, 0xFF},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case keep one change from leaking into the next.
    ParameterControls controls = Defaults();
    c.change(controls);
    EXPECT_EQ(Encode(controls)[c.byte], c.expected) << c.what;
  }
}

// Encoding stops at the first text that fails and returns that text unchanged, blanks included.
// Where two fields are bad, the expected text fixes the order of conversion, so reordering the
// conversions changes which error the operator sees.
TEST(ParameterEncode, FirstTextThatIsNotAnIntegerIsReported) {
  struct Case {
    std::function<void(ParameterControls&)> change;
    const char* offending;
  } cases[] = {
      {[](auto& c) { c.readInterval = ""; }, ""},
      {[](auto& c) { c.outInterval = "30 "; }, "30 "},
      {[](auto& c) { c.idInterval = "1s"; }, "1s"},
      {[](auto& c) { c.password = ""; }, ""},
      {[](auto& c) { c.password = "94 27"; }, "94 27"},
      // Offset is converted before PulseWidth and IDInterval before the password.
      {[](auto& c) {
         c.pulseWidth = "w";
         c.offset = "1.5";
       },
       "1.5"},
      {[](auto& c) {
         c.password = "p";
         c.idInterval = "i";
       },
       "i"},
  };
  for (const Case& c : cases) {
    ParameterControls controls = Defaults();
    c.change(controls);
    Converted<ParameterBlock> block = EncodeParameterBlock(controls);
    // ASSERT leaves the test before std::get would throw on a block that was encoded after all.
    ASSERT_TRUE(std::holds_alternative<ConversionError>(block)) << c.offending;
    EXPECT_EQ(std::get<ConversionError>(block).text, c.offending);
  }
}

// List bytes outside their range decode to -1, meaning nothing selected: power above 30, channels
// above 199, work modes other than 1 to 3 and outputs other than 1 to 7. Switch bytes count as on
// for the nonzero values tried here, such as 5 for hopping and 3 for encryption. Offset gains one
// on the way back, so 255 shows 256, whereas anti-collision only turns 0 into 1 and leaves 200
// alone. The unknown type 0x05 leaves an earlier 6B-6C choice standing but clears 6B.
TEST(ParameterDecode, ReplyBytesSetTheControls) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::uint8_t>> bytes;   // block byte, value
    std::function<void(ParameterControls&)> before;    // the controls before the reply
    std::function<void(ParameterControls&)> expected;  // the change from the defaults
  } cases[] = {
      {"antenna mask 0x0A",
       {{17, 0x0A}},
       {},
       [](auto& c) {
         // 0x0A has bits 1 and 3 set, which selects the second and fourth antennas.
         c.antenna = {false, true, false, true};
       }},
      {"type 0x11", {{18, 0x11}}, {}, [](auto& c) { c.check6C = false, c.check6C6B = true; }},
      {"type 0x20", {{18, 0x20}}, {}, [](auto& c) { c.check6C = false, c.check6CMulti = true; }},
      {"type 0x01", {{18, 0x01}}, {}, [](auto& c) { c.check6C = false, c.check6B = true; }},
      {"type 0x05 keeps 6B-6C",
       {{18, 0x05}},
       [](auto& c) { c.check6C = false, c.check6C6B = true; },
       [](auto& c) { c.check6C = false, c.check6C6B = true; }},
      {"type 0x05 clears 6C", {{18, 0x05}}, {}, [](auto& c) { c.check6C = false; }},
      {"type 0x05 clears 6B",
       {{18, 0x05}},
       [](auto& c) { c.check6C = false, c.check6B = true; },
       [](auto& c) { c.check6C = false; }},
      {"trigger 7", {{11, 0x07}}, {}, [](auto& c) { c.trigger = 1; }},
      {"offset 0 shows 1", {{13, 0x00}}, {}, [](auto& c) { c.offset = "1"; }},
      {"offset 255", {{13, 0xFF}}, {}, [](auto& c) { c.offset = "256"; }},
      {"anti-collision 0 shows 1", {{19, 0x00}}, {}, [](auto& c) { c.idInterval = "1"; }},
      {"anti-collision 200", {{19, 200}}, {}, [](auto& c) { c.idInterval = "200"; }},
      {"password 0x002A", {{25, 0x00}, {26, 0x2A}}, {}, [](auto& c) { c.password = "42"; }},
      {"password 0xFFFF", {{25, 0xFF}, {26, 0xFF}}, {}, [](auto& c) { c.password = "65535"; }},
      {"work mode 0", {{9, 0}}, {}, [](auto& c) { c.workMode = -1; }},
      {"work mode 4", {{9, 4}}, {}, [](auto& c) { c.workMode = -1; }},
      {"work mode 3", {{9, 3}}, {}, [](auto& c) { c.workMode = 2; }},
      {"output 0", {{12, 0}}, {}, [](auto& c) { c.outputMode = -1; }},
      {"output 8", {{12, 8}}, {}, [](auto& c) { c.outputMode = -1; }},
      {"output 7", {{12, 7}}, {}, [](auto& c) { c.outputMode = 6; }},
      {"power 31", {{0, 31}}, {}, [](auto& c) { c.power = -1; }},
      {"power 0", {{0, 0}}, {}, [](auto& c) { c.power = 0; }},
      {"fixed channel 200", {{2, 200}}, {}, [](auto& c) { c.fixFreq = -1; }},
      {"hop 6 channel 199", {{8, 199}}, {}, [](auto& c) { c.hop[5] = 199; }},
      {"hop 1 channel 255", {{3, 255}}, {}, [](auto& c) { c.hop[0] = -1; }},
      {"fixed frequency", {{1, 0}}, {}, [](auto& c) { c.hopping = false; }},
      {"frequency mode 5", {{1, 5}}, {}, [](auto& c) { c.hopping = true; }},
      {"buzzer 0", {{20, 0}}, {}, [](auto& c) { c.buzzerOn = false; }},
      {"encryption 3", {{24, 3}}, {}, [](auto& c) { c.encryptEnabled = true; }},
      {"read interval 255", {{10, 255}}, {}, [](auto& c) { c.readInterval = "255"; }},
  };
  const ParameterControls defaults = Defaults();
  for (const Case& c : cases) {
    std::vector<std::uint8_t> reply = Reply(Encode(defaults));
    // The patch is made in the finished reply, because some of these values, such as power 31, are
    // meant to reach the decoder without passing through the encoder.
    for (auto [byte, value] : c.bytes) reply[wire::kParameterBlockPosition + byte] = value;
    // Starting from blank controls shows that the values come from the reply and not from what was
    // on the page before.
    ParameterControls before;  // nothing selected, nothing checked
    // An empty std::function tests false, and calling it would throw.
    if (c.before) c.before(before);
    ParameterControls expected = defaults;
    c.expected(expected);
    // Comparing the whole set of controls also catches a byte that disturbs a control other than
    // its own.
    EXPECT_EQ(DecodeParameterBlock(reply, before), expected) << c.what;
  }
}

TEST(ParameterDecode, NonDefaultValuesRoundTripThroughTheBlock) {
  ParameterControls c;
  c.workMode = 2;
  c.outputMode = 6;
  c.trigger = 1;
  c.power = 0;
  c.fixFreq = 199;
  // Both ends of the channel list are used, since 199 is the last item that decodes to a
  // selection.
  c.hop = {0, 1, 2, 197, 198, 199};
  c.readInterval = "255";
  c.offset = "256";
  c.outInterval = "0";
  c.pulseWidth = "7";
  c.pulsePeriod = "200";
  c.idInterval = "9";
  c.hopping = false;
  c.antenna = {false, true, true, false};
  c.buzzerOn = false;
  c.encryptEnabled = true;
  c.password = "65535";
  // The four type boxes are tried one by one through pointers to members, because c itself has
  // none of them checked and the block holds a single type byte.
  for (bool ParameterControls::*type :
       {&ParameterControls::check6B, &ParameterControls::check6C, &ParameterControls::check6CMulti,
        &ParameterControls::check6C6B}) {
    ParameterControls sent = c;
    sent.*type = true;
    const std::vector<std::uint8_t> reply = Reply(Encode(sent));
    // Decoding starts from the factory defaults, which differ from the sent values, so a control
    // the decoder fails to set shows up as a difference. For three of the types the 6C box must
    // also be cleared.
    EXPECT_EQ(DecodeParameterBlock(reply, Defaults()), sent);
  }
}

TEST(ParameterDefaults, KeepTheEncryptionSwitchAndPassword) {
  ParameterControls read;  // as a reader might have reported it
  read.workMode = 0;
  read.readInterval = "99";
  read.antenna = {false, true, true, true};
  read.check6CMulti = true;
  read.buzzerOn = false;
  read.hopping = false;
  read.encryptEnabled = true;
  read.password = "1234";

  // These expected controls come from a fresh set, so equality proves that the earlier work mode,
  // interval, antennas and switches have no influence on the result.
  ParameterControls expected = Defaults("1234");
  expected.encryptEnabled = true;
  EXPECT_EQ(FactoryDefaults(read), expected);
  // Both sides of the comparison above come from FactoryDefaults, so some default values are
  // checked here on their own.
  EXPECT_TRUE(expected.check6C && !expected.check6CMulti && expected.hopping && expected.buzzerOn);
}
