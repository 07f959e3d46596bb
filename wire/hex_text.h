// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wire {

// The operator's view of bytes: each byte as a blank and two upper-case
// hexadecimal digits, so " E2 00 30 12" for four bytes (3·n characters).
std::string HexBytes(const std::uint8_t* bytes, int n);

// Bytes as one run of upper-case hexadecimal digits: "E2003012" (2·n
// characters), as scripts and exported files carry them.
std::string HexCompact(const std::uint8_t* bytes, std::size_t n);
inline std::string HexCompact(std::span<const std::uint8_t> bytes) {
  return HexCompact(bytes.data(), bytes.size());
}

}  // namespace wire
