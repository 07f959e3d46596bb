#pragma once
#include <cstdint>
#include <string_view>
#include <variant>

#include "ui/form_rules/int_text.h"
#include "wire/command_frame.h"

// Giving the reader a new bus address, and the card-encryption command.

// Pause after the set-address exchange before reporting, so the reader has
// taken its new address.
constexpr int kSetAddressSettleMs = 200;

// A new-address box was left empty: nothing is sent.
struct EmptyAddressBox {};

using SetAddressResult = std::variant<CommandFrame, ConversionError, EmptyAddressBox>;

// From the two hexadecimal boxes: V = high × 256 + low (a low box of more
// than two digits carries into the high byte); the 9-byte frame
// 7C A H 82 31 02, V mod 256, (V div 256) low 8 bits, checksum.
// The high box is converted first, so its error wins when both are bad.
SetAddressResult BuildSetAddress(std::uint32_t readerAddress, std::string_view highText,
                                 std::string_view lowText);

// The same frame for a new address given as a number.
CommandFrame BuildSetAddressTo(std::uint32_t readerAddress, std::uint16_t newAddress);

// The new address a set-address frame carries (low byte first).
std::uint16_t NewAddressIn(const CommandFrame& setAddress);

// 7C A H 30 31 00 checksum.
CommandFrame BuildEncrypt(std::uint32_t readerAddress);
