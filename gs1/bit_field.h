// SPDX-License-Identifier: Apache-2.0
#pragma once
// Big-endian bit fields of a byte buffer, as EPC and TID memory hold them:
// bit 0 is the top bit of the first byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gs1 {

// Up to 64 bits from bit offset `at`; bits past the end read as 0.
inline std::uint64_t ReadBits(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t bit = at + static_cast<std::size_t>(i);
    const std::size_t byte = bit / 8;
    const int b = byte < bytes.size() ? (bytes[byte] >> (7 - bit % 8)) & 1 : 0;
    value = (value << 1) | static_cast<std::uint64_t>(b);
  }
  return value;
}

// Appends bits to a growing buffer.
class BitWriter {
 public:
  // A count over 64 puts zeros above the value's 64 bits (padding).
  void Put(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if (i < 64 && ((value >> i) & 1))
        bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  std::size_t bits() const { return bits_; }
  // The bytes, zero-padded to whole 16-bit words as EPC memory holds them.
  std::vector<std::uint8_t> Words() const {
    auto out = bytes_;
    if (out.size() % 2) out.push_back(0);
    return out;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t bits_ = 0;
};

}  // namespace gs1
