#include "link/reply_assembler.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t kInventoryCommand = 0x11;
}  // namespace

ReplyRule ReplyRuleFor(std::uint8_t command) {
  return command == kInventoryCommand ? ReplyRule::RecordCount : ReplyRule::LengthByte;
}

void TReplyAssembler::ResetReply(ReplyRule rule, int expectedCommand) {
  RxLength = 0;
  RxCount = 0;
  FrameState.store(0);
  Rule = rule;
  ExpectedCommand = expectedCommand;
  stray_ = false;
  skip_ = 0;
  std::memset(RxBuffer, 0, sizeof RxBuffer);
}

// Needs position 5 (and position 6 for the record rule) already stored.
int TReplyAssembler::FrameBytes(ReplyRule rule) const {
  if (rule == ReplyRule::LengthByte) return RxLength + 7;
  return 8 + int(RxBuffer[5]) * int(RxBuffer[6]);
}

void TReplyAssembler::DropStray(int frameBytes) {
  // Positions the real reply does not reach must read as 0 again.
  std::memset(RxBuffer, 0, static_cast<size_t>(std::min(RxCount, kRxBufferSize)));
  skip_ = frameBytes - RxCount;
  RxCount = 0;
  RxLength = 0;
  stray_ = false;
}

void TReplyAssembler::FeedByte(std::uint8_t b) {
  if (skip_ > 0) {
    --skip_;
    return;
  }
  const int c = ++RxCount;
  if (c == 1) {
    if (b == 0xCC) RxBuffer[0] = b;
    else RxCount = 0;
    return;
  }
  if (c <= 3) {
    RxBuffer[c - 1] = b;
    return;
  }
  if (c == 4) {
    RxBuffer[3] = b;
    stray_ = ExpectedCommand != kAnyCommand && b != ExpectedCommand;
    return;
  }
  if (c == 5) {
    // The rejected byte is not looked at again as a header. A stray with a
    // status other than 00/01 was no reply at all: the hunt goes on here too.
    if (b <= 0x01) {
      RxBuffer[4] = b;
    } else {
      RxCount = 0;
      stray_ = false;
    }
    return;
  }
  if (c == 6) {
    RxBuffer[5] = b;
    RxLength = b;
    if (stray_ && ReplyRuleFor(RxBuffer[3]) == ReplyRule::LengthByte) {
      DropStray(FrameBytes(ReplyRule::LengthByte));
    }
    return;
  }
  if (stray_) {
    // Only a stray inventory reply gets here, with its record length.
    RxBuffer[6] = b;
    DropStray(FrameBytes(ReplyRule::RecordCount));
    return;
  }
  if (c > kRxBufferSize) {
    // Surplus beyond the buffer is dropped; keep the count from wrapping.
    RxCount = kRxBufferSize + 1;
    if (FrameState.load() == 0) FrameState.store(1);
    return;
  }
  RxBuffer[c - 1] = b;
  // A reply that cannot fit the buffer completes when the buffer is full.
  const int complete = std::min(FrameBytes(Rule), kRxBufferSize);
  if (c >= complete && FrameState.load() == 0) FrameState.store(1);
}
