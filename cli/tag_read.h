// SPDX-License-Identifier: Apache-2.0
#pragma once
// A tag record as uhfctl writes it out: its EPC and the byte the reader
// adds after it, each as compact hexadecimal, stamped with ISO times.
#include <string>

#include "reader/inventory.h"
#include "wire/hex_text.h"
#include "wire/iso_time.h"

namespace cli {

struct TagRead {
  std::string epc;
  std::string extra;  // empty for an empty record
};

inline TagRead TagReadOf(const reader::TagRecord& record) {
  return {wire::HexCompact(record.Epc()), wire::HexCompact(record.Extra())};
}

using wire::IsoTime;

}  // namespace cli
