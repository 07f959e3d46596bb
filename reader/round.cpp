// SPDX-License-Identifier: Apache-2.0
#include "reader/round.h"

#include "gs1/epc_decode.h"
#include "wire/hex_text.h"

namespace reader {

// The URI slots are sized from the record count and start empty, so slot i belongs to tag i.
Round::Round(WallClock::time_point at, std::uint32_t address, std::vector<TagRecord> records)
    : at_(at), address_(address), uris_(records.size()) {
  tags_.reserve(records.size());
  for (auto& record : records) {
    // Both texts must be made before the record is moved from.
    std::string epc = wire::HexCompact(record.Epc());
    std::string extra = wire::HexCompact(record.Extra());
    tags_.push_back({std::move(record), std::move(epc), std::move(extra)});
  }
}

// i must be below Tags().size(). The first call fills the mutable slot although the method is
// const, so sharing a Round between threads needs locking outside.
const std::string& Round::Uri(std::size_t i) const {
  auto& uri = uris_[i];
  if (!uri) uri = gs1::DecodeEpc(tags_[i].record.Epc()).uri;
  return *uri;
}

}  // namespace reader
