// SPDX-License-Identifier: Apache-2.0
// The EPC and TID decoders over any 0 to 64 bytes: no crash, and always a
// result (a URI and a line of text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gs1/epc_decode.h"
#include "gs1/tid_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto epc = gs1::DecodeEpc(bytes);
  if (epc.uri.empty() || epc.tagUri.empty() || gs1::Describe(epc).empty()) std::abort();
  if (!epc.decoded() && epc.uri != gs1::RawUri(bytes)) std::abort();
  if (gs1::DecodeTid(bytes).text.empty()) std::abort();
  return 0;
}
