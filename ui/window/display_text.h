// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the window shows the reader's records: bytes as hexadecimal pairs,
// bus addresses in the two address boxes, numbered inventory lines.
#include <QString>
#include <cstdint>
#include <span>

namespace ui::window {

// " E2 00 30 12": a blank and two upper-case hexadecimal digits per byte.
QString HexText(std::span<const std::uint8_t> bytes);

// Upper-case hexadecimal, zero-padded to at least two digits ("0A", "186").
QString AddressHexText(std::int32_t value);
// The two address boxes: the high one every bit above the low byte (so
// 99999 shows "186"), the low one the low byte ("9F").
QString AddressHighText(std::int32_t address);
QString AddressLowText(std::int32_t address);

// One inventory line: "NO.<number>", a blank, then the record's bytes as
// pairs, so two blanks before the first pair ("NO.7  E2 00 30 16").
QString TagLine(std::int32_t number, std::span<const std::uint8_t> record);

}  // namespace ui::window
