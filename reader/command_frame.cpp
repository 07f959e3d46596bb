/*
 * Assembles an outgoing frame in a fixed buffer: header, payload, then a checksum over all bytes
 * before it. The initializer-list form only forwards to the pointer form, so clamping and checksum
 * are done in one place.
 */
#include "reader/command_frame.h"

#include "link/checksum.h"

CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code,
                          std::uint8_t access, const std::uint8_t* payload,
                          int payloadCount, int lengthByte) {
  CommandFrame f;
  if (payloadCount < 0) payloadCount = 0;
  // Header and checksum take 7 of the 101 bytes, so a payload beyond 94 bytes is cut without any
  // sign to the caller.
  if (payloadCount > CommandFrame::kCapacity - 7) payloadCount = CommandFrame::kCapacity - 7;
  f.bytes[0] = 0x7C;
  f.bytes[1] = static_cast<std::uint8_t>(address & 0xFF);
  f.bytes[2] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
  f.bytes[3] = code;
  f.bytes[4] = access;
  f.bytes[5] = static_cast<std::uint8_t>(lengthByte >= 0 ? lengthByte : payloadCount);
  for (int i = 0; i < payloadCount; ++i) f.bytes[6 + i] = payload[i];
  f.count = 7 + payloadCount;
  f.bytes[f.count - 1] = FrameChecksum(f.bytes.data(), f.count - 1);
  return f;
}

CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code,
                          std::uint8_t access,
                          std::initializer_list<std::uint8_t> payload) {
  return BuildCommand(address, code, access, payload.begin(),
                      static_cast<int>(payload.size()));
}
