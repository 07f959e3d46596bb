// SPDX-License-Identifier: Apache-2.0
#pragma once
// EPC bytes from GS1 fields or keys. What the scheme cannot hold is refused
// with a sentence saying why (and, where there is one, which scheme holds it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gs1/epc_decode.h"

namespace gs1 {

struct EpcFields {
  Scheme scheme = Scheme::Sgtin96;
  int filter = 0;
  // As Epc has them: company prefix (its length chooses the partition),
  // second field with its zero padding, serial or extension ("" where none).
  std::string companyPrefix, reference, serial;
};

struct Encoded {
  std::vector<std::uint8_t> bytes;  // whole 16-bit words
  std::string error;                // empty when encoded
  bool ok() const { return error.empty(); }
};

Encoded Encode(const EpcFields& fields);

// From a GS1 key and the length of its company prefix (6 to 12 digits):
//  SGTIN: GTIN-14, serial;  SSCC: SSCC-18, no serial;  SGLN: GLN-13, extension;
//  GRAI: 13 or 14 digits (without serial), serial;
//  GIAI: company prefix and the start of the asset reference, serial appended.
// The check digit of GTIN, SSCC, GLN and GRAI must be right.
Encoded EncodeKey(Scheme scheme, std::string_view key, int prefixDigits, int filter,
                  std::string_view serial);

}  // namespace gs1
