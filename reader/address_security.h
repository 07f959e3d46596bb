// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "wire/command_frame.h"

namespace reader {

// Giving the reader a new bus address, and the card-encryption command.

// Pause after the set-address exchange before reporting, so the reader has
// taken its new address.
constexpr int kSetAddressSettleMs = 200;

// 7C A H 82 31 02, new address low byte, high byte, checksum (9 bytes).
CommandFrame BuildSetAddressTo(std::uint32_t readerAddress, std::uint16_t newAddress);

// The new address a set-address frame carries; empty when too short.
std::optional<std::uint16_t> NewAddressIn(std::span<const std::uint8_t> frame);
// 7C A H 30 31 00 checksum.
CommandFrame BuildEncrypt(std::uint32_t readerAddress);

}  // namespace reader
