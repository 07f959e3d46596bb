// SPDX-License-Identifier: Apache-2.0
#include "gs1/epc_layout.h"

namespace gs1::layout {

namespace {

// The partition tables: company prefix bits/digits, then the second field's.
constexpr PartitionRow kSgtin[7] = {{40, 12, 4, 1}, {37, 11, 7, 2}, {34, 10, 10, 3}, {30, 9, 14, 4},
                                    {27, 8, 17, 5}, {24, 7, 20, 6}, {20, 6, 24, 7}};
// The row index is the partition value: a 12-digit prefix is row 0, a 6-digit prefix row 6. In
// each row the two widths add up to 58 bits and the two digit counts to 17, so a longer prefix
// only takes room from the second field. With the 14 bits before them and the 24-bit tail that
// gives 14 + 58 + 24 = 96.
constexpr PartitionRow kSscc[7] = {{40, 12, 18, 5}, {37, 11, 21, 6}, {34, 10, 24, 7},
                                   {30, 9, 28, 8},  {27, 8, 31, 9},  {24, 7, 34, 10},
                                   {20, 6, 38, 11}};
// Row 0 leaves no digits for the second field, yet the field still takes 1 bit, which must be
// counted to find where the third field starts.
constexpr PartitionRow kSgln[7] = {{40, 12, 1, 0}, {37, 11, 4, 1}, {34, 10, 7, 2}, {30, 9, 11, 3},
                                   {27, 8, 14, 4}, {24, 7, 17, 5}, {20, 6, 21, 6}};
constexpr PartitionRow kGrai[7] = {{40, 12, 4, 0}, {37, 11, 7, 1}, {34, 10, 10, 2}, {30, 9, 14, 3},
                                   {27, 8, 17, 4}, {24, 7, 20, 5}, {20, 6, 24, 6}};
// Digit count and bit width are separate limits. Row 0 allows 13 digits, but 42 bits end at
// 4398046511103, so a 13-digit value can still be too large.
constexpr PartitionRow kGiai96[7] = {{40, 12, 42, 13}, {37, 11, 45, 14}, {34, 10, 48, 15},
                                     {30, 9, 52, 16},  {27, 8, 55, 17},  {24, 7, 58, 18},
                                     {20, 6, 62, 19}};
// Prefix digits and characters total 30 in every row. Only row 6 fills its bits exactly, 24 * 7 =
// 168; row 0 uses 18 * 7 = 126 of 148.
constexpr PartitionRow kGiai202[7] = {{40, 12, 148, 18}, {37, 11, 151, 19}, {34, 10, 154, 20},
                                      {30, 9, 158, 21},  {27, 8, 161, 22},  {24, 7, 164, 23},
                                      {20, 6, 168, 24}};

// Both lookups return the first match, so headers and schemes must stay unique; the order of rows
// is free. The null partitions of GID-96 must be tested before use, and the widths of its first
// two fields are not held here.
constexpr SchemeLayout kLayouts[] = {
    {Scheme::Sgtin96, 0x30, "sgtin-96", "sgtin", 96, kSgtin, Field::Digits, Field::Integer, 38},
    {Scheme::Sscc96, 0x31, "sscc-96", "sscc", 96, kSscc, Field::Digits, Field::Zero, 24},
    {Scheme::Sgln96, 0x32, "sgln-96", "sgln", 96, kSgln, Field::Digits, Field::Integer, 41},
    {Scheme::Grai96, 0x33, "grai-96", "grai", 96, kGrai, Field::Digits, Field::Integer, 38},
    {Scheme::Giai96, 0x34, "giai-96", "giai", 96, kGiai96, Field::Integer, Field::None, 0},
    {Scheme::Gid96, 0x35, "gid-96", "gid", 96, nullptr, Field::Integer, Field::Integer, 36},
    {Scheme::Sgtin198, 0x36, "sgtin-198", "sgtin", 198, kSgtin, Field::Digits, Field::String, 140},
    {Scheme::Grai170, 0x37, "grai-170", "grai", 170, kGrai, Field::Digits, Field::String, 112},
    {Scheme::Giai202, 0x38, "giai-202", "giai", 202, kGiai202, Field::String, Field::None, 0},
    {Scheme::Sgln195, 0x39, "sgln-195", "sgln", 195, kSgln, Field::Digits, Field::String, 140},
};

}  // namespace

// The result points into the static table and stays valid for the whole run; null means the header
// has no layout here.
const SchemeLayout* ByHeader(std::uint8_t header) {
  for (const auto& l : kLayouts)
    if (l.header == header) return &l;
  return nullptr;
}

const SchemeLayout* ByScheme(Scheme scheme) {
  for (const auto& l : kLayouts)
    if (l.scheme == scheme) return &l;
  return nullptr;
}

// An unlisted header gives an empty view, to be tested with empty().
std::string_view OtherHeaderName(std::uint8_t header) {
  switch (header) {
    case 0x2C: return "gdti-96";
    case 0x2D: return "gsrn-96";
    case 0x2E: return "gsrnp-96";
    case 0x2F: return "usdod-96";
    case 0x3A: return "gdti-113";
    case 0x3B: return "adi-var";
    case 0x3C: return "cpi-96";
    case 0x3D: return "cpi-var";
    case 0x3E: return "gdti-174";
    case 0x3F: return "sgcn-96";
    case 0x40: return "itip-110";
    case 0x41: return "itip-212";
    default: return {};
  }
}

}  // namespace gs1::layout
