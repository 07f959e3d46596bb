// SPDX-License-Identifier: Apache-2.0
#pragma once
// Byte strings on the command line and in output: compact upper-case
// hexadecimal ("E2003012"), read back leniently (either case, blanks and
// colons between bytes allowed).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/hex_text.h"

namespace cli {

using wire::HexCompact;  // wire/hex_text.h

// Null when a character is not a hex digit or separator, or the digit count
// is odd.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// A whole decimal, or hexadecimal after 0x, in [min, max]; null otherwise.
std::optional<long long> ParseInteger(std::string_view text, long long min, long long max);

}  // namespace cli
