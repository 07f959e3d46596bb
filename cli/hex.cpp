// SPDX-License-Identifier: Apache-2.0
#include "cli/hex.h"

#include <charconv>

namespace cli {

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> out;
  // The high digit of a byte still waiting for its low one, or -1 between bytes: in "E2" it is 14
  // until the 2 arrives, and 14 * 16 + 2 = 226 is stored.
  int pending = -1;
  for (const char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if ((c == ' ' || c == ':') && pending < 0)
      continue;  // only between bytes
    else
      return std::nullopt;
    if (pending < 0) {
      pending = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(pending * 16 + d));
      pending = -1;
    }
  }
  if (pending >= 0) return std::nullopt;
  return out;
}

std::optional<long long> ParseInteger(std::string_view text, long long min, long long max) {
  int base = 10;
  // A bare "0x" is too short to match, stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars would accept a minus after the prefix, so "0x-5" is refused here; only decimal
  // numbers may be negative.
  if (text.empty() || text[0] == '+' || text[0] == '-') {
    if (!(text.size() > 1 && text[0] == '-' && base == 10)) return std::nullopt;
  }
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Refuses overflow as well as trailing characters, as in "12a".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace cli
