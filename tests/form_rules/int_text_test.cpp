// SPDX-License-Identifier: Apache-2.0
// The integer conversion behind every number the operator types.
#include <gtest/gtest.h>

#include "ui/form_rules/int_text.h"

using ui::form_rules::ConversionError;
using ui::form_rules::FieldToInt;
using ui::form_rules::HexFieldToInt;
using ui::form_rules::TextToInt;

namespace {

// Runs texts through the integer conversion and compares each result with a value or a refusal.
// TextToInt answers with an optional, while FieldToInt and HexFieldToInt answer with either the
// number or a ConversionError holding the text that failed. Blanks are accepted in front of a
// number but not behind it.
TEST(IntText, ConversionRules) {
  const struct {
    const char* text;
    // An empty optional means the text must be refused, which keeps a refusal distinct from a
    // valid 0.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"   42", 42},  // leading blanks
      {"+7", 7},
      {"-7", -7},
      {"  -12", -12},
      {"007", 7},
      {"$1F", 0x1F},
      {"$ff", 0xFF},
      {"x1F", 0x1F},
      {"X1f", 0x1F},
      {"0x1F", 0x1F},
      {"0X1F", 0x1F},
      {"-$10", -16},
      {"$FFFFFFFF", -1},  // hexadecimal covers all 32 bits
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"42 ", std::nullopt},  // trailing blank
      {"4 2", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"$1G", std::nullopt},
      {"1F", std::nullopt},  // hexadecimal needs its prefix
      {"--1", std::nullopt},
      {"2147483648", std::nullopt},  // beyond 32 bits
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(IntText, FieldErrorsCarryTheOffendingText) {
  auto decimal = FieldToInt("12a");
  // The check must come before std::get, which throws if the variant holds the number instead.
  ASSERT_TRUE(std::holds_alternative<ConversionError>(decimal));
  EXPECT_EQ(std::get<ConversionError>(decimal).text, "12a");
  auto empty = FieldToInt("");
  ASSERT_TRUE(std::holds_alternative<ConversionError>(empty));
  EXPECT_EQ(std::get<ConversionError>(empty).text, "");

  // Hexadecimal fields are read with a "$" put in front, shown in the message.
  EXPECT_EQ(std::get<std::int32_t>(HexFieldToInt("1ff")), 0x1FF);
  // The trailing blank makes the conversion fail, and the error text shows the added "$" along
  // with the blank as typed.
  auto hex = HexFieldToInt("1 ");
  ASSERT_TRUE(std::holds_alternative<ConversionError>(hex));
  EXPECT_EQ(std::get<ConversionError>(hex).text, "$1 ");
}

}  // namespace
