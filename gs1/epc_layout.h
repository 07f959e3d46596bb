// SPDX-License-Identifier: Apache-2.0
#pragma once
// The binary layouts of the decoded EPC schemes (GS1 EPC Tag Data Standard,
// the EPC binary encodings): header 8 | filter 3 | partition 3 | company
// prefix | second field | third field, the widths from the scheme's
// partition table. GID-96 alone has no filter or partition.
#include <cstdint>
#include <string_view>

#include "gs1/epc_decode.h"

namespace gs1::layout {

struct PartitionRow {
  int prefixBits, prefixDigits, secondBits, secondDigits;  // digits: or 7-bit characters
};

enum class Field {
  None,     // no third field
  Digits,   // zero-padded to the partition's digit count
  Integer,  // decimal, no leading zeros
  String,   // 7-bit characters, zero-terminated, zero-padded
  Zero,     // must be all zero bits (SSCC-96's unallocated tail)
};

struct SchemeLayout {
  Scheme scheme;
  std::uint8_t header;
  std::string_view tagName;  // "sgtin-96"
  std::string_view idName;   // "sgtin"
  int totalBits;
  const PartitionRow* partitions;  // 7 rows; null for GID-96
  Field second, third;
  int thirdBits;
};

const SchemeLayout* ByHeader(std::uint8_t header);
const SchemeLayout* ByScheme(Scheme scheme);

// GS1 headers named but not decoded here (GDTI, GSRN, CPI, ...), or null.
std::string_view OtherHeaderName(std::uint8_t header);

}  // namespace gs1::layout
