#pragma once
#include <cstdint>
#include <string>

// The operator's view of bytes: each byte as a blank and two upper-case
// hexadecimal digits, so " E2 00 30 12" for four bytes (3·n characters).
std::string HexBytes(const std::uint8_t* bytes, int n);
