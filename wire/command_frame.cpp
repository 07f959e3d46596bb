// SPDX-License-Identifier: Apache-2.0
#include "wire/command_frame.h"

#include "wire/checksum.h"

using namespace wire;

// Fills a fixed buffer with the header fields, the payload and lastly the checksum, which covers
// everything before it. The list overload forwards here with the length byte left to the payload
// count.
CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code, std::uint8_t access,
                          const std::uint8_t* payload, int payloadCount, int lengthByte) {
  CommandFrame f;
  if (payloadCount < 0) payloadCount = 0;
  // At most 101 - 7 = 94 payload bytes fit; more are cut off.
  if (payloadCount > kCommandCapacity - kCommandOverhead)
    payloadCount = kCommandCapacity - kCommandOverhead;
  f.bytes[0] = kCommandHeader;
  f.bytes[kAddressLowPosition] = static_cast<std::uint8_t>(address & 0xFF);
  f.bytes[kAddressHighPosition] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
  f.bytes[kCodePosition] = code;
  f.bytes[kAccessPosition] = access;
  // A two-word memory write has 7 payload bytes but passes 5 here.
  f.bytes[kLengthPosition] = static_cast<std::uint8_t>(lengthByte >= 0 ? lengthByte : payloadCount);
  for (int i = 0; i < payloadCount; ++i) f.bytes[kPayloadPosition + i] = payload[i];
  f.count = kCommandOverhead + payloadCount;
  f.bytes[f.count - 1] = FrameChecksum(f.bytes.data(), f.count - 1);
  return f;
}

CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code, std::uint8_t access,
                          std::initializer_list<std::uint8_t> payload) {
  return BuildCommand(address, code, access, payload.begin(), static_cast<int>(payload.size()));
}
