// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/address_form.h"

namespace ui::form_rules {

// Combines two hex texts into one 16-bit address, reporting an empty box first, then a bad high
// text, then a bad low one. A low value above FF carries into the high byte: 01 and 102 give 256 +
// 258 = 514, hence 0x0202.
NewAddress NewAddressOf(std::string_view highText, std::string_view lowText) {
  if (highText.empty() || lowText.empty()) return EmptyAddressBox{};
  const Converted<std::int32_t> high = HexFieldToInt(highText);
  if (const auto* error = std::get_if<ConversionError>(&high)) return *error;
  const Converted<std::int32_t> low = HexFieldToInt(lowText);
  if (const auto* error = std::get_if<ConversionError>(&low)) return *error;

  // 64 bits so that eight-digit boxes cannot overflow; / and % truncate.
  const std::int64_t v =
      static_cast<std::int64_t>(std::get<std::int32_t>(high)) * 256 + std::get<std::int32_t>(low);
  const auto lowByte = static_cast<std::uint8_t>(v % 256);
  const auto highByte = static_cast<std::uint8_t>((v / 256) & 0xFF);
  return static_cast<std::uint16_t>(highByte << 8 | lowByte);
}

}  // namespace ui::form_rules
