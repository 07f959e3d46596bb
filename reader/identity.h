// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>

#include "wire/command_frame.h"
#include "wire/reply_view.h"

namespace reader {

// Identification (command 0x82, fetch) sent to the broadcast address:
// 7C FF FF 82 32 00 D2.
CommandFrame BuildIdentify();

// What the identification reply tells about the reader.
struct ReaderIdentity {
  std::string version;   // reply bytes 25..29 up to the first zero byte, one character each
  std::int32_t address;  // ASCII decimal digits at reply bytes 35..39
};

// Decodes an assembled reply. The status byte is not examined: any reply
// identifies, however short (the positions it did not reach read as 0).
ReaderIdentity DecodeIdentity(wire::ReplyView reply);

}  // namespace reader
