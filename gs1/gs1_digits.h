// SPDX-License-Identifier: Apache-2.0
#pragma once
// Digit strings of GS1 keys: the check digit and the characters the
// alphanumeric EPC fields may hold.
#include <cstdint>
#include <string>
#include <string_view>

namespace gs1 {

bool AllDigits(std::string_view s);
// The GS1 modulo-10 check digit of a digit string (without its check digit).
char CheckDigit(std::string_view digits);
// Zero-padded to `width` digits.
std::string PaddedDigits(std::uint64_t value, int width);
// 10^n for n <= 19.
std::uint64_t PowerOfTen(int n);

// A character of GS1's 82-character set that the 7-bit EPC string fields hold.
bool IsEncodableCharacter(char c);
// The URI form of such a string: " % & / < > ? as %-escapes.
std::string UriEscaped(std::string_view text);

}  // namespace gs1
