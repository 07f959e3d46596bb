// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>

#include "wire/command_frame.h"

namespace reader {

// Giving the reader a new bus address, and the card-encryption command.

// Pause after the set-address exchange before reporting, so the reader has
// taken its new address.
constexpr int kSetAddressSettleMs = 200;

// 7C A H 82 31 02, new address low byte, high byte, checksum (9 bytes).
CommandFrame BuildSetAddressTo(std::uint32_t readerAddress, std::uint16_t newAddress);

// 7C A H 30 31 00 checksum.
CommandFrame BuildEncrypt(std::uint32_t readerAddress);

}  // namespace reader
