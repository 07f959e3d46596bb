// SPDX-License-Identifier: Apache-2.0
#include "sim/tag_field.h"

#include <algorithm>

namespace sim {

// Builds the virtual tags' memory banks and keeps the stored CRC in step with the PC word and EPC.
// MakeTag and SetEpc fill the EPC bank first and call StoreCrc last, since the CRC is computed
// from those bytes. The CRC takes each byte into the top of the register and shifts out eight
// bits, high bit first.
std::uint16_t Gen2Crc16(const std::uint8_t* bytes, int n) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return static_cast<std::uint16_t>(~crc);
}

void StoreCrc(Tag& tag) {
  auto& bank = tag.banks[kEpcBank];
  // The PC byte 0x30 gives 0x30 >> 3 = 6 words, so the CRC covers 2 + 12 = 14 bytes. The cap keeps
  // larger counts, up to 31, inside the bank's 16 EPC words.
  const int epcWords = std::min<int>(bank[kPcOffset] >> 3, (static_cast<int>(bank.size()) - 4) / 2);
  const std::uint16_t crc = Gen2Crc16(bank.data() + kPcOffset, 2 + 2 * epcWords);
  bank[0] = static_cast<std::uint8_t>(crc >> 8);
  bank[1] = static_cast<std::uint8_t>(crc & 0xFF);
}

Tag MakeTag(int index) {
  const auto n = static_cast<std::uint8_t>(index + 1);
  Tag tag;
  // Kill password 0000000n, access password 0000n0n0 (distinct per tag).
  tag.banks[kReserved] = {0x00, 0x00, 0x00, n, 0x00, 0x00, n, n};

  // PC word 0x3000: six EPC words, no user memory indicator; the EPC
  // memory past them is zero.
  std::vector<std::uint8_t> epcBank = {0,    0,    0x30, 0x00, 0xE2, 0x00, 0x30, 0x16,
                                       0x94, 0x27, 0x00, 0x00, 0x00, 0x00, 0x10, n};
  epcBank.resize(kBankBytes[kEpcBank]);
  tag.banks[kEpcBank] = epcBank;
  StoreCrc(tag);

  // Class E2 identifier, then a serial number ending in the tag number.
  tag.banks[kTidBank] = {0xE2, 0x00, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x51, 0x00, 0x00, n};

  tag.banks[kUserBank].resize(kBankBytes[kUserBank]);
  for (int i = 0; i < kBankBytes[kUserBank]; ++i) {
    tag.banks[kUserBank][i] = static_cast<std::uint8_t>(index * 0x20 + i);
  }
  // Runs from 200 for tag 0 down to 95 for tag 15, then repeats from tag 16.
  tag.signal = static_cast<std::uint8_t>(0xC8 - 7 * (index % 16));
  return tag;
}

std::vector<std::uint8_t> EpcOf(const Tag& tag) {
  const auto& bank = tag.banks[kEpcBank];
  return {bank.begin() + kEpcOffset, bank.begin() + kEpcOffset + kEpcBytes};
}

void SetEpc(Tag& tag, const std::vector<std::uint8_t>& epc) {
  if (epc.size() != static_cast<std::size_t>(kEpcBytes)) return;
  std::copy(epc.begin(), epc.end(), tag.banks[kEpcBank].begin() + kEpcOffset);
  StoreCrc(tag);
}

void SetTid(Tag& tag, const std::vector<std::uint8_t>& tid) {
  if (!tid.empty() && tid.size() % 2 == 0) tag.banks[kTidBank] = tid;
}

}  // namespace sim
