// SPDX-License-Identifier: Apache-2.0
#include "reader/address_security.h"

namespace reader {

CommandFrame BuildSetAddressTo(std::uint32_t readerAddress, std::uint16_t newAddress) {
  return BuildCommand(
      readerAddress, wire::kCodeReaderInfo, wire::kAccessSet,
      {static_cast<std::uint8_t>(newAddress & 0xFF), static_cast<std::uint8_t>(newAddress >> 8)});
}

std::optional<std::uint16_t> NewAddressIn(std::span<const std::uint8_t> frame) {
  constexpr int kLow = wire::kPayloadPosition, kHigh = kLow + 1;
  if (static_cast<int>(frame.size()) <= kHigh) return std::nullopt;
  return static_cast<std::uint16_t>(frame[kHigh] << 8 | frame[kLow]);
}

CommandFrame BuildEncrypt(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeEncrypt, wire::kAccessSet);
}

}  // namespace reader
