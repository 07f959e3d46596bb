// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>

// 0 minus the 8-bit sum of the first n bytes: a correct frame, checksum
// included, sums to 0 modulo 256.
std::uint8_t FrameChecksum(const std::uint8_t* bytes, int n);
