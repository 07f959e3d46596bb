// SPDX-License-Identifier: Apache-2.0
#include "reader/tag_memory.h"

#include <algorithm>

namespace reader {

namespace {

// Keeps the low eight bits, so an out-of-range value wraps instead of being refused: word address
// 0x123 goes out as 0x23.
std::uint8_t Low8(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

CommandFrame BuildEpcRead(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeEpcRead, wire::kAccessFetch);
}

// Rounds an odd byte count up to a whole word: 5 bytes give 2 + 1 = 3 words.
int WordCount(int lengthBytes) { return lengthBytes / 2 + lengthBytes % 2; }

CommandFrame BuildMemoryReadWords(std::uint32_t readerAddress, reader::Bank bank, int wordAddress,
                                  int words) {
  return BuildCommand(readerAddress, wire::kCodeTagMemory, wire::kAccessFetch,
                      {static_cast<std::uint8_t>(bank), Low8(wordAddress), Low8(words)});
}

CommandFrame BuildMemoryWriteWords(std::uint32_t readerAddress, reader::Bank bank, int wordAddress,
                                   const std::vector<std::uint8_t>& data) {
  // The cut comes before the word count, so W describes the bytes that are sent: 100 bytes are cut
  // to 91, giving W = 46.
  const int length = std::min(static_cast<int>(data.size()), kMaxWriteBytes);
  const int words = WordCount(length);
  std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(bank), Low8(wordAddress),
                                       Low8(words)};
  payload.insert(payload.end(), data.begin(), data.begin() + length);
  // The length byte is W + 3, not the payload count: the reader expects it so.
  return BuildCommand(readerAddress, wire::kCodeTagMemory, wire::kAccessSet, payload.data(),
                      static_cast<int>(payload.size()), Low8(words + 3));
}

// Looks at neither the header, the command code nor the checksum, so the caller must already know
// this is a memory command. The data span points into frame, whose bytes must outlive the result.
std::optional<MemoryCommand> ReadMemoryCommand(std::span<const std::uint8_t> frame) {
  constexpr int kBank = wire::kPayloadPosition, kWord = kBank + 1, kWords = kBank + 2,
                kData = kBank + 3;
  if (static_cast<int>(frame.size()) <= kWords) return std::nullopt;
  MemoryCommand command{frame[kBank], frame[kWord], frame[kWords], {}};
  if (frame[wire::kAccessPosition] == wire::kAccessSet) {
    // The data stop short of the checksum, and at what the count announces.
    const int available = std::max(0, static_cast<int>(frame.size()) - kData - 1);
    // Three data bytes travel as W = 2 in a 13-byte frame: the count announces 4, but 13 - 9 - 1
    // leaves 3, so 3 are taken.
    command.data = frame.subspan(kData, std::min(2 * command.words, available));
  }
  return command;
}

}  // namespace reader
