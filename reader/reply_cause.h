// SPDX-License-Identifier: Apache-2.0
#pragma once
// Why an exchange did not bring a sound reply, as plain facts over what came
// off the line: uhfctl and the window each put them into their own words
// ("incomplete reply (20 of 41 bytes)", "bytes arrived but no valid reply").
#include <cstdint>
#include <span>

#include "link/exchange.h"
#include "wire/reply_view.h"

namespace reader {

// An exchange that assembled no reply, by what had arrived meanwhile.
struct MissingReply {
  enum class Kind {
    Silent,       // nothing came
    Incomplete,   // a reply began and stopped short of the size it announced
    Unassembled,  // bytes came but made no reply (noise, a status no reply carries)
  };
  Kind kind = Kind::Silent;
  int arrived = 0;    // bytes that came off the line
  int announced = 0;  // Incomplete: the whole size the reply's length bytes give
};

// arrived: the count of bytes off the line; firstBytes: the first of them
// as they came (a reply's 0xCC at 0 when nothing came before it).
MissingReply MissingReplyOf(int arrived, std::span<const std::uint8_t> firstBytes);
MissingReply MissingReplyOf(const exchange::Result& result);

// A reply to an EPC read, an inventory or a tag memory command with status
// 01: the reader found no tag to answer.
bool NoTagInField(wire::ReplyView reply);

// The reply's last byte is its checksum and the whole adds up to 0. A reply
// is taken either way; a front end only notes a bad one.
bool ChecksumAddsUp(wire::ReplyView reply);

}  // namespace reader
