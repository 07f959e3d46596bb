// SPDX-License-Identifier: Apache-2.0
#include "reader/identity.h"

namespace reader {

namespace {
constexpr int kVersionFirst = 25;
constexpr int kVersionLength = 5;
constexpr int kAddressFirst = 35;
constexpr int kAddressDigits = 5;
}  // namespace

CommandFrame BuildIdentify() {
  return BuildCommand(wire::kBroadcastAddress, wire::kCodeReaderInfo, wire::kAccessFetch);
}

ReaderIdentity DecodeIdentity(wire::ReplyView reply) {
  ReaderIdentity id{"", 0};
  for (int i = 0; i < kVersionLength; ++i) {
    const std::uint8_t b = reply.At(kVersionFirst + i);
    if (b == 0) break;  // the text ends at the first zero byte
    id.version += static_cast<char>(b);
  }
  // Weights 10000 ... 1; a byte that is not a digit adds nothing, so a
  // damaged digit lowers the address instead of rejecting the reply.
  std::int32_t weight = 10000;
  for (int i = 0; i < kAddressDigits; ++i, weight /= 10) {
    const std::uint8_t b = reply.At(kAddressFirst + i);
    if (b >= '0' && b <= '9') id.address += (b - '0') * weight;
  }
  return id;
}

}  // namespace reader
