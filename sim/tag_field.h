// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace sim {

// Gen2 memory banks, numbered as the memory commands carry them.
enum Bank : int { kReserved = 0, kEpcBank = 1, kTidBank = 2, kUserBank = 3 };

constexpr int kBankBytes[4] = {8, 16, 12, 32};
constexpr int kEpcBytes = 12;
// The EPC itself starts at word 2 of the EPC bank, after the CRC and PC words.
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

// Gives a tag a chosen EPC (12 bytes; the stored CRC follows it) or TID
// (whole words; the bank takes its length, so reads past it are refused).
void SetEpc(Tag& tag, const std::vector<std::uint8_t>& epc);
void SetTid(Tag& tag, const std::vector<std::uint8_t>& tid);

// CRC-16 of Gen2 tags (polynomial 0x1021, preset 0xFFFF, result inverted),
// so the EPC bank's first word looks like a real tag's stored CRC.
std::uint16_t Gen2Crc16(const std::uint8_t* bytes, int n);

}  // namespace sim
