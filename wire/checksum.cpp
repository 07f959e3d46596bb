// SPDX-License-Identifier: Apache-2.0
#include "wire/checksum.h"

// Sums modulo 256, then negates: 7C and 82 add to FE, giving 02.
std::uint8_t FrameChecksum(const std::uint8_t* bytes, int n) {
  std::uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return static_cast<std::uint8_t>(0u - sum);
}
