// SPDX-License-Identifier: Apache-2.0
#pragma once
// The parameter block's frames. What each block byte holds is in
// reader/parameter_fields.h.
#include <array>
#include <cstdint>

#include "wire/command_frame.h"
#include "wire/frame.h"

namespace reader {

using ParameterBlock = std::array<std::uint8_t, wire::kParameterBlockSize>;

// 7C A H 81 32 00 checksum: 7 bytes.
CommandFrame BuildParameterRead(std::uint32_t readerAddress);
// 7C A H 81 31 1C, the 28 block bytes, checksum: 35 bytes.
CommandFrame BuildParameterWrite(std::uint32_t readerAddress, const ParameterBlock& block);

}  // namespace reader
