// SPDX-License-Identifier: Apache-2.0
#pragma once
// 16- and 32-bit values as bytes. The frames carry bus addresses low byte
// first; tag memory words and the Telnet baud rate are high byte first.
#include <array>
#include <cstdint>

namespace wire {

constexpr std::uint16_t LittleEndian16(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::uint16_t>(high << 8 | low);
}
constexpr std::array<std::uint8_t, 2> LittleEndianBytes(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

constexpr std::uint16_t BigEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}
constexpr std::array<std::uint8_t, 2> BigEndianBytes(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
}

constexpr std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}
constexpr std::array<std::uint8_t, 4> BigEndianBytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace wire
