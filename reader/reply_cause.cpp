// SPDX-License-Identifier: Apache-2.0
#include "reader/reply_cause.h"

#include <algorithm>

#include "wire/checksum.h"
#include "wire/frame.h"

namespace reader {

namespace {

// The size a reply that begins with these bytes announces, once its length
// bytes have arrived; 0 before, or when they are no reply's beginning.
int AnnouncedSize(int arrived, wire::ReplyView b) {
  // The size is tested first so that byte 0 is read only when there is one.
  if (b.size() == 0 || b.At(0) != wire::kReplyHeader) return 0;
  if (b.At(wire::kReplyCodePosition) == wire::kCodeInventory) {
    // An inventory reply's size depends on two bytes, the record count and the record length.
    // Until the later one has arrived, a size worked out from them would be wrong.
    if (arrived <= wire::kInventoryRecordLengthPosition) return 0;
    return wire::InventoryReplySize(b.At(wire::kInventoryCountPosition),
                                    b.At(wire::kInventoryRecordLengthPosition));
  }
  if (arrived <= wire::kReplyLengthPosition) return 0;
  return wire::PlainReplySize(b.At(wire::kReplyLengthPosition));
}

}  // namespace

// Stays Silent when nothing arrived. An announced size of 0 cannot exceed the count, so an
// unreadable beginning falls to Unassembled, as does a full-length reply that was not accepted.
// With 20 bytes in and 41 announced, the result is Incomplete.
MissingReply MissingReplyOf(int arrived, std::span<const std::uint8_t> firstBytes) {
  MissingReply m;
  m.arrived = arrived;
  if (arrived <= 0) return m;
  const int size = AnnouncedSize(arrived, firstBytes);
  if (size > arrived) {
    m.kind = MissingReply::Kind::Incomplete;
    m.announced = size;
  } else {
    m.kind = MissingReply::Kind::Unassembled;
  }
  return m;
}

MissingReply MissingReplyOf(const exchange::Result& result) {
  // More bytes may have arrived than were kept. The clamp holds the span within firstArrived,
  // while the full count is still passed on for the comparison.
  const int kept = std::clamp(result.arrived, 0, exchange::Result::kFirstBytesKept);
  return MissingReplyOf(result.arrived,
                        std::span(result.firstArrived.data(), static_cast<std::size_t>(kept)));
}

// The same status on another command, such as a parameter write, says nothing about tags, so the
// code is checked too.
bool NoTagInField(wire::ReplyView reply) {
  const std::uint8_t code = reply.At(wire::kReplyCodePosition);
  const bool tagOperation =
      code == wire::kCodeEpcRead || code == wire::kCodeInventory || code == wire::kCodeTagMemory;
  return tagOperation && reply.At(wire::kStatusPosition) == wire::kStatusFailed;
}

// The sum runs over the checksum byte as well, which brings a sound reply to 0. An empty reply is
// false.
bool ChecksumAddsUp(wire::ReplyView reply) {
  const auto bytes = reply.Bytes();
  return !bytes.empty() && FrameChecksum(bytes.data(), reply.size()) == 0;
}

}  // namespace reader
