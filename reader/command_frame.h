#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>

// An outgoing command frame: 7C, address low, address high, command code,
// access byte, length byte, payload, checksum. Built in a 101-byte buffer.
struct CommandFrame {
  static constexpr int kCapacity = 101;
  std::array<std::uint8_t, kCapacity> bytes{};
  int count = 0;  // bytes to send, checksum included

  const std::uint8_t* data() const { return bytes.data(); }
};

constexpr std::uint8_t kAccessFetch = 0x32;
constexpr std::uint8_t kAccessSet = 0x31;
constexpr std::uint16_t kBroadcastAddress = 0xFFFF;

// Builds a frame for the reader's bus address (its low 16 bits are sent,
// low byte first). The length byte is the payload count unless given.
CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code,
                          std::uint8_t access, const std::uint8_t* payload,
                          int payloadCount, int lengthByte = -1);
CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code,
                          std::uint8_t access,
                          std::initializer_list<std::uint8_t> payload = {});
