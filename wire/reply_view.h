// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

namespace wire {

// A reply's bytes as they arrived, position 0 being the 0xCC header.
// Positions past the end read as 0, as they do in the receive buffer the
// link clears before each exchange: a decoder may look at any position.
class ReplyView {
 public:
  constexpr ReplyView() = default;
  constexpr ReplyView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Any contiguous bytes: a vector, an array, a frame log row.
  template <typename Range>
  requires std::convertible_to<const Range&, std::span<const std::uint8_t>>
  constexpr ReplyView(const Range& bytes) : bytes_(std::span<const std::uint8_t>(bytes)) {}

  constexpr std::uint8_t At(int position) const {
    return position >= 0 && position < size() ? bytes_[static_cast<std::size_t>(position)] : 0;
  }
  constexpr int size() const { return static_cast<int>(bytes_.size()); }
  constexpr std::span<const std::uint8_t> Bytes() const { return bytes_; }
  // count bytes from position on, zeros past the end.
  std::vector<std::uint8_t> Slice(int position, int count) const {
    std::vector<std::uint8_t> out(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = At(position + static_cast<int>(i));
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace wire
