// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a TID says: the allocation class, and for GS1's class (E2h) the
// mask designer, the model number and, with the XTID, the serial; for the
// ISO class (E0h) the maker code and serial. Any bytes decode.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gs1 {

struct Tid {
  int allocationClass = -1;  // the first byte; -1 for no bytes
  // E2h: the indicator bits, the 9-bit mask designer id, the 12-bit model.
  bool xtid = false, security = false, file = false;
  int mdid = -1, modelNumber = -1;
  std::string maker;  // the designer's name as GS1 lists it; "" when unknown
  // E0h: the maker code (ISO/IEC 7816-6).
  int isoMaker = -1;
  // The serial in hexadecimal (E2h with XTID, E0h); serialBits what the
  // TID says it has, "" and incomplete when the bytes end before it.
  std::string serial;
  int serialBits = 0;
  bool serialIncomplete = false;
  std::string text;  // one line for a view
};

Tid DecodeTid(std::span<const std::uint8_t> bytes);

// A line for TID bytes read from a word address: the whole decoding from
// word 0; from word 2 (after class, designer and model) what an XTID
// header there says of the serial that follows it.
std::string DescribeTidFrom(int wordAddress, std::span<const std::uint8_t> bytes);

// The mask designer's name from GS1's list, "" when not listed.
std::string_view MaskDesignerName(int mdid);

}  // namespace gs1
