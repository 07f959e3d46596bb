// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "wire/frame.h"

// An outgoing command frame: 7C, address low, address high, command code,
// access byte, length byte, payload, checksum. Built in a 101-byte buffer.
struct CommandFrame {
  static constexpr int kCapacity = wire::kCommandCapacity;
  std::array<std::uint8_t, kCapacity> bytes{};
  int count = 0;  // bytes to send, checksum included

  const std::uint8_t* data() const { return bytes.data(); }
  // The bytes to send.
  std::span<const std::uint8_t> Bytes() const {
    return {bytes.data(), static_cast<std::size_t>(count)};
  }
  std::uint8_t code() const { return bytes[wire::kCodePosition]; }
};

// Builds a frame for the reader's bus address (its low 16 bits are sent,
// low byte first). The length byte is the payload count unless given.
CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code, std::uint8_t access,
                          const std::uint8_t* payload, int payloadCount, int lengthByte = -1);
CommandFrame BuildCommand(std::uint32_t address, std::uint8_t code, std::uint8_t access,
                          std::initializer_list<std::uint8_t> payload = {});
