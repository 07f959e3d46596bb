// SPDX-License-Identifier: Apache-2.0
#include "wire/hex_text.h"

namespace wire {

// Writes bytes as hexadecimal digits, high half first, either with a blank before each byte or run
// together.
std::string HexBytes(const std::uint8_t* bytes, int n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Must precede the reserve, where a negative n would be cast to a huge size.
  if (n <= 0) return text;
  text.reserve(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string HexCompact(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace wire
