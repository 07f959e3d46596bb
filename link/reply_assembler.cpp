#include "link/reply_assembler.h"

#include <algorithm>
#include <cstring>

void TReplyAssembler::ResetReply(ReplyRule rule) {
  RxLength = 0;
  RxCount = 0;
  FrameState.store(0);
  Rule = rule;
  std::memset(RxBuffer, 0, sizeof RxBuffer);
}

int TReplyAssembler::CompleteAfter() const {
  const int plain = RxLength + 7;
  if (Rule == ReplyRule::LengthByte) return plain;
  const int records = 7 + int(RxBuffer[5]) * int(RxBuffer[6]);
  // A reply that cannot fit the buffer completes when the buffer is full.
  return std::min(std::max(plain, records), kRxBufferSize);
}

void TReplyAssembler::FeedByte(std::uint8_t b) {
  const int c = ++RxCount;
  if (c == 1) {
    if (b == 0xCC) RxBuffer[0] = b;
    else RxCount = 0;
    return;
  }
  if (c <= 4) {
    RxBuffer[c - 1] = b;
    return;
  }
  if (c == 5) {
    // The rejected byte is not looked at again as a header.
    if (b <= 0x01) RxBuffer[4] = b;
    else RxCount = 0;
    return;
  }
  if (c == 6) {
    RxBuffer[5] = b;
    RxLength = b;
    return;
  }
  if (c > kRxBufferSize) {
    // Surplus beyond the buffer is dropped; keep the count from wrapping.
    RxCount = kRxBufferSize + 1;
    if (FrameState.load() == 0) FrameState.store(1);
    return;
  }
  RxBuffer[c - 1] = b;
  if (c >= CompleteAfter() && FrameState.load() == 0) FrameState.store(1);
}
