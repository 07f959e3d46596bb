// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/int_text.h"

#include <cstdint>

namespace ui::form_rules {

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], hex);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Hexadecimal texts cover the full 32 bits ($FFFFFFFF is -1).
    std::int64_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  const std::int64_t v =
      negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

Converted<std::int32_t> FieldToInt(std::string_view text) {
  if (auto v = TextToInt(text)) return *v;
  return ConversionError{std::string(text)};
}

Converted<std::int32_t> HexFieldToInt(std::string_view text) {
  const std::string withPrefix = "$" + std::string(text);
  if (auto v = TextToInt(withPrefix)) return *v;
  return ConversionError{withPrefix};
}

}  // namespace ui::form_rules
