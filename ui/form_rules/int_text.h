// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ui::form_rules {

// The integer conversion used for every number typed by the operator:
// leading blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". Empty text, trailing blanks,
// any other character and values outside 32 bits fail.
std::optional<std::int32_t> TextToInt(std::string_view text);

// Raised (as a value, never thrown) when a field's text is not an integer.
// The window words it; this carries only the text.
struct ConversionError {
  std::string text;  // the offending text, as typed
};

// Either a value or the conversion error that stops a handler.
template <typename T>
using Converted = std::variant<T, ConversionError>;

// Decimal field text to integer, or the conversion error for it.
Converted<std::int32_t> FieldToInt(std::string_view text);
// Hexadecimal field text: converted with a "$" put in front, as the
// operator's hexadecimal fields are; the error shows that "$" text.
Converted<std::int32_t> HexFieldToInt(std::string_view text);

}  // namespace ui::form_rules
