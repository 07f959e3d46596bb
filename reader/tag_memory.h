#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/form_rules/int_text.h"
#include "wire/command_frame.h"

// One EPC Gen 2 tag in the reader's field: read its EPC, read and write
// words of a memory bank. Frames in, plain values out; the exchange itself
// belongs to the caller.

// EPC data returned by the EPC read: reply positions 7 to 18.
constexpr int kEpcFirstPosition = 7;
constexpr int kEpcByteCount = 12;
// Memory data starts at the same reply position.
constexpr int kMemoryFirstPosition = 7;

// 7C A H 10 32 00 checksum.
CommandFrame BuildEpcRead(std::uint32_t readerAddress);

// Word count W for a byte count L: L div 2 + L mod 2.
int WordCount(int lengthBytes);
// Word address for a start list item: the index + 2.
int WordAddress(int startItemIndex);

// The same frames from plain values: a word address and count, and the data
// bytes themselves (W = their count div 2 + mod 2; at most kMaxWriteBytes).
CommandFrame BuildMemoryReadWords(std::uint32_t readerAddress, int bank, int wordAddress,
                                  int words);
CommandFrame BuildMemoryWriteWords(std::uint32_t readerAddress, int bank, int wordAddress,
                                   const std::vector<std::uint8_t>& data);

// 7C A H 12 32 03, bank, word address, W, checksum (10 bytes).
CommandFrame BuildMemoryRead(std::uint32_t readerAddress, int bank, int startItemIndex,
                             int lengthBytes);

// The data field read by position: byte i is the piece at characters 3·i
// and 3·i + 1. A missing or blank-only piece is 0; any other piece must be
// hexadecimal as it stands (a digit beside a blank is not), else the
// conversion error of that piece with its leading "$".
Converted<std::vector<std::uint8_t>> ParseWriteData(std::string_view text, int lengthBytes);

// Largest byte count that fits the 101-byte command buffer (L + 10 bytes).
constexpr int kMaxWriteBytes = CommandFrame::kCapacity - 10;

// 7C A H 12 31, W + 3, bank, word address, W, L data bytes, checksum
// (L + 10 bytes). The length byte is W + 3, not the payload count, because
// the reader expects it so. L is clamped to 0..kMaxWriteBytes.
Converted<CommandFrame> BuildMemoryWrite(std::uint32_t readerAddress, int bank, int startItemIndex,
                                         int lengthBytes, std::string_view dataText);

// What a memory-write frame carries: the bank, the word address and the
// data bytes, read back from the frame as it was sent.
struct MemoryWrite {
  int bank = 0;
  int wordAddress = 0;
  std::vector<std::uint8_t> data;
};
MemoryWrite MemoryWriteIn(const CommandFrame& frame);
