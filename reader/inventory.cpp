// SPDX-License-Identifier: Apache-2.0
#include "reader/inventory.h"

#include <algorithm>
#include <array>

#include "wire/checksum.h"
#include "wire/reply_fields.h"

namespace {

using wire::kInventoryCountPosition;
using wire::kInventoryFirstRecordPosition;
using wire::kInventoryRecordLengthPosition;
constexpr int kMinRecordLength = 2;  // checksum byte plus the unchecked byte

}  // namespace

CommandFrame BuildInventory(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeInventory, wire::kAccessFetch);
}

std::vector<reader::TagRecord> DecodeInventory(wire::ReplyView reply) {
  std::vector<reader::TagRecord> valid;
  if (!wire::ReplySucceeded(reply)) return valid;
  const int records = reply.At(kInventoryCountPosition);
  const int recordLength = reply.At(kInventoryRecordLengthPosition);
  // Below 2 the checksum length R − 2 would be negative; above the buffer size the copy would
  // overrun.
  if (recordLength < kMinRecordLength || recordLength > kRecordBufferSize) return valid;

  // Bytes beyond what arrived are not record bytes.
  const int available = reply.size();
  std::array<std::uint8_t, kRecordBufferSize> record{};
  for (int k = 0; k < records; ++k) {
    const int start = kInventoryFirstRecordPosition + k * recordLength;
    // With R = 14, record 0 needs 21 received bytes and record 1 needs 35; a reply of 30 bytes
    // yields at most the first.
    if (start + recordLength > available) break;  // later records start further on
    std::copy_n(reply.Bytes().begin() + start, recordLength, record.begin());
    // For R = 14 the sum runs over bytes 0 to 11 and is compared with byte 13; byte 12 is not
    // covered. A record that fails is skipped, and the ones after it are still tested.
    if (FrameChecksum(record.data(), recordLength - 2) != record[recordLength - 1]) continue;
    valid.push_back({{record.begin(), record.begin() + (recordLength - 1)}});
  }
  return valid;
}
