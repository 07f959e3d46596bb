#include "reader/inventory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/checksum.h"
#include "link/reply_assembler.h"
#include "reader/hex_text.h"

namespace {

constexpr int kCountPosition = 5;
constexpr int kRecordLengthPosition = 6;
constexpr int kFirstRecordPosition = 7;
constexpr int kMinRecordLength = 2;  // checksum byte plus the unchecked byte

}  // namespace

CommandFrame BuildInventory(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, kCodeInventory, kAccessFetch);
}

std::vector<std::string> ListInventoryRecords(const std::uint8_t* reply,
                                              int receivedCount,
                                              std::int32_t& listedTagCount) {
  std::vector<std::string> lines;
  if (reply[4] != 0x00) return lines;
  const int records = reply[kCountPosition];
  const int recordLength = reply[kRecordLengthPosition];
  if (recordLength < kMinRecordLength || recordLength > kRecordBufferSize) return lines;

  // Bytes beyond what arrived (or beyond the buffer) are not record bytes.
  const int available = std::clamp(receivedCount, 0, TReplyAssembler::kRxBufferSize);
  std::array<std::uint8_t, kRecordBufferSize> record{};
  for (int k = 0; k < records; ++k) {
    const int start = kFirstRecordPosition + k * recordLength;
    if (start + recordLength > available) break;  // later records start further on
    std::memcpy(record.data(), reply + start, static_cast<std::size_t>(recordLength));
    if (FrameChecksum(record.data(), recordLength - 2) != record[recordLength - 1]) continue;
    ++listedTagCount;
    lines.push_back("NO." + std::to_string(listedTagCount) + " " +
                    HexBytes(record.data(), recordLength - 1));
  }
  return lines;
}
