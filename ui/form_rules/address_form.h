// SPDX-License-Identifier: Apache-2.0
#pragma once
// The "Device Address" page's new-address boxes as the plain address the
// reader's set-address operation takes.
#include <cstdint>
#include <string_view>
#include <variant>

#include "ui/form_rules/int_text.h"

namespace ui::form_rules {

// A new-address box was left empty: nothing is sent.
struct EmptyAddressBox {};

using NewAddress = std::variant<std::uint16_t, ConversionError, EmptyAddressBox>;

// From the two hexadecimal boxes: V = high × 256 + low (a low box of more
// than two digits carries into the high byte); the address's low byte is
// V mod 256, its high byte the low 8 bits of V div 256. The high box is
// converted first, so its error wins when both are bad.
NewAddress NewAddressOf(std::string_view highText, std::string_view lowText);

}  // namespace ui::form_rules
