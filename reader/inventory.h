// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "wire/command_frame.h"
#include "wire/reply_view.h"

// Multi-tag inventory: one frame asks the reader for every tag it sees; the
// reply carries N records of R bytes each, from position 7.

// A record is copied into a buffer of this size before it is tested: any
// record length the reply's length byte can announce.
constexpr int kRecordBufferSize = 255;

// 7C A H 11 32 00 checksum. Exchange it with ReplyRule::RecordCount, so the
// assembler waits for all N·R record bytes.
CommandFrame BuildInventory(std::uint32_t readerAddress);

namespace reader {
// One valid tag record: its first R − 1 bytes (the record's own checksum
// byte left off). They are the tag's EPC, which the record's checksum
// covers, and one byte the reader adds after it, outside the checksum.
struct TagRecord {
  std::vector<std::uint8_t> bytes;
  bool operator==(const TagRecord&) const = default;

  // Every byte but the last (none for an empty record).
  std::span<const std::uint8_t> Epc() const {
    return {bytes.data(), bytes.empty() ? 0 : bytes.size() - 1};
  }
  // The last byte (none for an empty record).
  std::span<const std::uint8_t> Extra() const {
    return bytes.empty() ? std::span<const std::uint8_t>() : std::span(&bytes.back(), 1);
  }
};
}  // namespace reader

// The valid records, in order, of a reply. A record passes when
// FrameChecksum over its first R − 2 bytes equals its last byte. Nothing
// passes when the status byte is not 0x00, N is 0, or R is below 2.
// A record that did not arrive whole never passes: unreceived bytes read as
// 0 and an all-zero record would pass its test.
std::vector<reader::TagRecord> DecodeInventory(wire::ReplyView reply);
