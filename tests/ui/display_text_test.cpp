// SPDX-License-Identifier: Apache-2.0
// How the window shows the reader's records.
#include <gtest/gtest.h>

#include <vector>

#include "ui/window/display_text.h"
#include "window_support.h"

using ui::window::AddressHighText;
using ui::window::AddressLowText;
using ui::window::HexText;
using ui::window::TagLine;

namespace {

TEST(DisplayText, AddressBoxes) {
  // 99999 is 0x1869F: the low box takes the last byte, 9F, and the high box all that is above it,
  // 186, so it can outgrow its usual two digits.
  const struct {
    std::int32_t address;
    const char* highBox;
    const char* lowBox;
  } cases[] = {
      {1, "00", "01"}, {12345, "30", "39"}, {99999, "186", "9F"},
      {0, "00", "00"}, {65535, "FF", "FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddressHighText(c.address), c.highBox) << c.address;
    EXPECT_EQ(AddressLowText(c.address), c.lowBox) << c.address;
  }
}

TEST(DisplayText, BytesAndNumberedTagLines) {
  const std::vector<std::uint8_t> record = {0xE2, 0x00, 0x30, 0x16};
  // Each pair brings its own leading blank, so the text starts with one.
  EXPECT_EQ(HexText(record), " E2 00 30 16");
  EXPECT_EQ(HexText({}), "");
  // Two blanks between the number and the first pair.
  EXPECT_EQ(TagLine(7, record), "NO.7  E2 00 30 16");
  // Ten appears in both bases: the line number is decimal, the byte hex and padded to two digits.
  EXPECT_EQ(TagLine(10, std::vector<std::uint8_t>{0x0A}), "NO.10  0A");
}

}  // namespace
