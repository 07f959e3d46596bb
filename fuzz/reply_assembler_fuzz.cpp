// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary byte streams to the reply assembler in passes of up to 10
// bytes, as the receive thread does, under both completion rules, with and
// without an expected command code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wire/reply_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TReplyAssembler a;
  std::size_t i = 1;
  // Bit 1 of the first byte: the next byte is the expected command code.
  int expected = TReplyAssembler::kAnyCommand;
  if ((data[0] & 2) && i < size) expected = data[i++];
  a.ResetReply(data[0] & 1 ? ReplyRule::RecordCount : ReplyRule::LengthByte, expected);
  while (i < size) {
    // The first byte of each pass says how long the pass is (1..10).
    const std::size_t pass = 1 + data[i++] % 10;
    if (a.FrameState != 0) {
      i += pass;  // the receive thread drops bytes after completion
      continue;
    }
    for (std::size_t k = 0; k < pass && i < size; ++k) a.FeedByte(data[i++]);
  }
  if (a.RxCount < 0 || a.RxCount > TReplyAssembler::kRxBufferSize + 1) std::abort();
  if (a.FrameState == 1 && a.RxBuffer[0] != 0xCC) std::abort();
  if (a.FrameState == 1 && expected != TReplyAssembler::kAnyCommand && a.RxBuffer[3] != expected)
    std::abort();
  return 0;
}
