// SPDX-License-Identifier: Apache-2.0
#pragma once
// Bytes written as hexadecimal in a test: "7C 01 00" or "7C0100" (blanks
// between pairs are optional).
#include <cstdint>
#include <string>
#include <vector>

namespace testhex {

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
  std::string digits;
  for (const char c : text)
    if (c != ' ') digits += c;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace testhex
