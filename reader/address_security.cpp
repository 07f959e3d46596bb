// SPDX-License-Identifier: Apache-2.0
#include "reader/address_security.h"

#include "wire/byte_order.h"

namespace reader {

// The address travels low byte first: 0x1234 gives the payload 34 12.
CommandFrame BuildSetAddressTo(std::uint32_t readerAddress, std::uint16_t newAddress) {
  const auto bytes = wire::LittleEndianBytes(newAddress);
  return BuildCommand(readerAddress, wire::kCodeReaderInfo, wire::kAccessSet, {bytes[0], bytes[1]});
}

std::optional<std::uint16_t> NewAddressIn(std::span<const std::uint8_t> frame) {
  constexpr int kLow = wire::kPayloadPosition, kHigh = kLow + 1;
  // Both address bytes must be present, so a frame cut after the low one gives nothing. Code and
  // access byte are not looked at: the caller must already know this is a set-address frame.
  if (static_cast<int>(frame.size()) <= kHigh) return std::nullopt;
  return wire::LittleEndian16(frame[kLow], frame[kHigh]);
}

CommandFrame BuildEncrypt(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeEncrypt, wire::kAccessSet);
}

}  // namespace reader
