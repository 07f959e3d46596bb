// SPDX-License-Identifier: Apache-2.0
// The "Device Address" page's new-address boxes as the frame they send:
// the boxes' texts through the form rules, then the reader's frame
// builder, as the page's handler does.
#include "ui/form_rules/address_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/address_security.h"
using reader::BuildSetAddressTo;

using ui::form_rules::ConversionError;
using ui::form_rules::EmptyAddressBox;

namespace {

using Bytes = std::vector<std::uint8_t>;
using ui::form_rules::EmptyAddressBox;

using SetAddressResult = std::variant<CommandFrame, ConversionError, EmptyAddressBox>;

// "Edit address" with these two boxes.
SetAddressResult BuildSetAddress(std::uint32_t readerAddress, std::string_view highText,
                                 std::string_view lowText) {
  const ui::form_rules::NewAddress address = ui::form_rules::NewAddressOf(highText, lowText);
  if (const auto* error = std::get_if<ConversionError>(&address)) return *error;
  if (std::holds_alternative<EmptyAddressBox>(address)) return EmptyAddressBox{};
  return BuildSetAddressTo(readerAddress, std::get<std::uint16_t>(address));
}

Bytes Sent(const CommandFrame& f) { return {f.Bytes().begin(), f.Bytes().end()}; }

TEST(SetAddressFrame, NewAddressFromTheHexBoxes) {
  struct Case {
    const char* high;
    const char* low;
    Bytes frame;
  };
  const Case cases[] = {
      {"1", "1", {0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0x01, 0x01, 0xCC}},
      {"0A", "ff", {0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0xFF, 0x0A, 0xC5}},
      // A three-digit low box carries into the high byte: V = 0x2FF.
      {"1", "1FF", {0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0xFF, 0x02, 0xCD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("high ") + c.high + ", low " + c.low);
    const SetAddressResult built = BuildSetAddress(1, c.high, c.low);
    ASSERT_TRUE(std::holds_alternative<CommandFrame>(built));
    EXPECT_EQ(Sent(std::get<CommandFrame>(built)), c.frame);
  }
}

TEST(SetAddressFrame, EmptyBoxSendsNothing) {
  EXPECT_TRUE(std::holds_alternative<EmptyAddressBox>(BuildSetAddress(1, "", "1")));
  EXPECT_TRUE(std::holds_alternative<EmptyAddressBox>(BuildSetAddress(1, "1", "")));
  // Emptiness wins over a bad text in the other box.
  EXPECT_TRUE(std::holds_alternative<EmptyAddressBox>(BuildSetAddress(1, "zz", "")));
}

TEST(SetAddressFrame, PastedTextThatIsNotHexStopsWithTheConversionError) {
  const SetAddressResult lowBad = BuildSetAddress(1, "1", "g1");
  ASSERT_TRUE(std::holds_alternative<ConversionError>(lowBad));
  EXPECT_EQ(std::get<ConversionError>(lowBad).text, "$g1");
  // The high box is read first.
  const SetAddressResult bothBad = BuildSetAddress(1, "1 ", "g1");
  ASSERT_TRUE(std::holds_alternative<ConversionError>(bothBad));
  EXPECT_EQ(std::get<ConversionError>(bothBad).text, "$1 ");
}

// Boxes that convert to negative numbers give the bytes the classic
// arithmetic gives: V mod 256 and V div 256 truncate towards zero.
TEST(SetAddressFrame, NegativeBoxesKeepTheTruncatingArithmetic) {
  const ui::form_rules::NewAddress address =
      ui::form_rules::NewAddressOf("0", "FFFFFFFF");  // V = -1
  ASSERT_TRUE(std::holds_alternative<std::uint16_t>(address));
  EXPECT_EQ(std::get<std::uint16_t>(address), 0x00FF);
}

}  // namespace
