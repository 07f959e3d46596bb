// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace sim {

// Gen2 memory banks, numbered as the memory commands carry them.
enum Bank : int { kReserved = 0, kEpcBank = 1, kTidBank = 2, kUserBank = 3 };

// The EPC bank: the stored CRC, the PC word, and EPC memory of 16 words,
// room for the 198- and 202-bit GS1 encodings (13 words).
constexpr int kEpcMemoryWords = 16;
constexpr int kBankBytes[4] = {8, 4 + 2 * kEpcMemoryWords, 12, 32};
// The EPC the inventory and the EPC read carry: its first 96 bits.
constexpr int kEpcBytes = 12;
// The PC word is word 1 of the EPC bank; the EPC itself starts at word 2.
constexpr int kPcOffset = 2;
constexpr int kEpcOffset = 4;

struct Tag {
  std::array<std::vector<std::uint8_t>, 4> banks;
  std::uint8_t signal = 0;
};

// Tag number index of the virtual field: every bank filled with contents of
// its own, the same on every run, so tests can tell the tags apart.
Tag MakeTag(int index);

// The 12 EPC bytes of a tag (EPC bank words 2 to 7).
std::vector<std::uint8_t> EpcOf(const Tag& tag);

// The EPC bank's first word: the CRC of the PC word and the EPC words its
// length bits (the top five) count, as a tag works it out after a write.
void StoreCrc(Tag& tag);

// Gives a tag a chosen EPC (12 bytes; the stored CRC follows it) or TID
// (whole words; the bank takes its length, so reads past it are refused).
void SetEpc(Tag& tag, const std::vector<std::uint8_t>& epc);
void SetTid(Tag& tag, const std::vector<std::uint8_t>& tid);

// CRC-16 of Gen2 tags (polynomial 0x1021, preset 0xFFFF, result inverted),
// so the EPC bank's first word looks like a real tag's stored CRC.
std::uint16_t Gen2Crc16(const std::uint8_t* bytes, int n);

}  // namespace sim
