// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "reader/tag_bank.h"
#include "wire/command_frame.h"

namespace reader {

// One EPC Gen 2 tag in the reader's field: read its EPC, read and write
// words of a memory bank. Frames in, plain values out; the exchange itself
// belongs to the caller.

// The EPC bank: the stored CRC (word 0), the PC word (word 1), whose top
// five bits give the EPC's length in words, and the EPC from word 2.
constexpr int kPcWordAddress = 1;
constexpr int kEpcWordAddress = 2;
constexpr int EpcWordsOfPc(std::uint16_t pc) { return pc >> 11; }
// The PC word with its length bits set to words, the other bits kept.
constexpr std::uint16_t PcWithEpcWords(std::uint16_t pc, int words) {
  return static_cast<std::uint16_t>((pc & 0x07FF) | ((words & 0x1F) << 11));
}

// EPC data returned by the EPC read: reply positions 7 to 18.
constexpr int kEpcFirstPosition = 7;
constexpr int kEpcByteCount = 12;
// Memory data starts at the same reply position.
constexpr int kMemoryFirstPosition = 7;

// 7C A H 10 32 00 checksum.
CommandFrame BuildEpcRead(std::uint32_t readerAddress);

// Word count W for a byte count L: L div 2 + L mod 2.
int WordCount(int lengthBytes);

// 7C A H 12 32 03, bank, word address, W, checksum (10 bytes).
CommandFrame BuildMemoryReadWords(std::uint32_t readerAddress, reader::Bank bank, int wordAddress,
                                  int words);

// Largest byte count that fits the 101-byte command buffer (L + 10 bytes).
constexpr int kMaxWriteBytes = CommandFrame::kCapacity - 10;

// 7C A H 12 31, W + 3, bank, word address, W, L data bytes, checksum
// (L + 10 bytes), W = L div 2 + L mod 2. The length byte is W + 3, not the
// payload count, because the reader expects it so. Bytes beyond
// kMaxWriteBytes are left off.
CommandFrame BuildMemoryWriteWords(std::uint32_t readerAddress, reader::Bank bank, int wordAddress,
                                   const std::vector<std::uint8_t>& data);

// A memory command as the builders above lay it out: bank, first word,
// word count and, for a write, the data bytes that follow (as many as the
// frame holds). Empty for a frame too short to hold the three.
struct MemoryCommand {
  int bank = 0;
  int word = 0;
  int words = 0;
  std::span<const std::uint8_t> data;
};
std::optional<MemoryCommand> ReadMemoryCommand(std::span<const std::uint8_t> frame);

}  // namespace reader
