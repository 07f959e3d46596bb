// SPDX-License-Identifier: Apache-2.0
#include "wire/reply_assembler.h"

#include <algorithm>
#include <cstring>

using namespace wire;

ReplyRule ReplyRuleFor(std::uint8_t command) {
  return command == kCodeInventory ? ReplyRule::RecordCount : ReplyRule::LengthByte;
}

void TReplyAssembler::ResetReply(ReplyRule rule, int expectedCommand) {
  RxLength = 0;
  RxCount = 0;
  FrameState.store(frame_state::kWaiting);
  Rule = rule;
  ExpectedCommand = expectedCommand;
  StrayReplies = 0;
  stray_ = false;
  skip_ = 0;
  std::memset(RxBuffer, 0, sizeof RxBuffer);
}

// Needs position 5 (and position 6 for the record rule) already stored.
int TReplyAssembler::FrameBytes(ReplyRule rule) const {
  if (rule == ReplyRule::LengthByte) return PlainReplySize(RxLength);
  return InventoryReplySize(RxBuffer[kInventoryCountPosition],
                            RxBuffer[kInventoryRecordLengthPosition]);
}

int TReplyAssembler::LeastBytesToCome() const {
  if (FrameState.load() != frame_state::kWaiting) return 0;
  const int shortest = Rule == ReplyRule::LengthByte ? PlainReplySize(0) : InventoryReplySize(0, 0);
  // A stray reply is dropped once its length has come (7 bytes at least);
  // the real one follows it whole.
  if (skip_ > 0) return skip_ + shortest;
  const int c = RxCount;
  if (stray_) return std::max(1, PlainReplySize(0) - c) + shortest;
  const int lengthFieldsEnd =
      Rule == ReplyRule::LengthByte ? kReplyLengthPosition + 1 : kInventoryRecordLengthPosition + 1;
  const int whole = c < lengthFieldsEnd ? shortest : std::min(FrameBytes(Rule), kRxBufferSize);
  return std::max(1, whole - c);
}

void TReplyAssembler::DropStray(int frameBytes) {
  // Positions the real reply does not reach must read as 0 again.
  std::memset(RxBuffer, 0, static_cast<size_t>(std::min(RxCount, kRxBufferSize)));
  skip_ = frameBytes - RxCount;
  RxCount = 0;
  RxLength = 0;
  stray_ = false;
  ++StrayReplies;
}

void TReplyAssembler::FeedByte(std::uint8_t b) {
  if (skip_ > 0) {
    --skip_;
    return;
  }
  const int c = ++RxCount;
  if (c == 1) return TakeHeader(b);
  if (c <= kReplyCodePosition) {
    RxBuffer[c - 1] = b;  // two bytes taken without any check
    return;
  }
  if (c == kReplyCodePosition + 1) return TakeCode(b);
  if (c == kStatusPosition + 1) return TakeStatus(b);
  if (c == kReplyLengthPosition + 1) return TakeLength(b);
  TakeData(c, b);
}

void TReplyAssembler::TakeHeader(std::uint8_t b) {
  if (b == kReplyHeader)
    RxBuffer[0] = b;
  else
    RxCount = 0;  // noise before a header is dropped byte by byte
}

void TReplyAssembler::TakeCode(std::uint8_t b) {
  RxBuffer[kReplyCodePosition] = b;
  stray_ = ExpectedCommand != kAnyCommand && b != ExpectedCommand;
}

void TReplyAssembler::TakeStatus(std::uint8_t b) {
  // The rejected byte is not looked at again as a header. A stray with a
  // status other than 00/01 was no reply at all: the hunt goes on here too.
  if (b == kStatusOk || b == kStatusFailed) {
    RxBuffer[kStatusPosition] = b;
    return;
  }
  RxCount = 0;
  stray_ = false;
}

void TReplyAssembler::TakeLength(std::uint8_t b) {
  RxBuffer[kReplyLengthPosition] = b;
  RxLength = b;
  if (stray_ && ReplyRuleFor(RxBuffer[kReplyCodePosition]) == ReplyRule::LengthByte) {
    DropStray(FrameBytes(ReplyRule::LengthByte));
  }
}

void TReplyAssembler::TakeData(int c, std::uint8_t b) {
  if (stray_) {
    // Only a stray inventory reply gets here, with its record length.
    RxBuffer[kInventoryRecordLengthPosition] = b;
    DropStray(FrameBytes(ReplyRule::RecordCount));
    return;
  }
  if (c > kRxBufferSize) {
    // Surplus beyond the buffer is dropped; keep the count from wrapping.
    RxCount = kRxBufferSize + 1;
    if (FrameState.load() == frame_state::kWaiting) FrameState.store(frame_state::kComplete);
    return;
  }
  RxBuffer[c - 1] = b;
  // A reply that cannot fit the buffer completes when the buffer is full.
  const int complete = std::min(FrameBytes(Rule), kRxBufferSize);
  if (c >= complete && FrameState.load() == frame_state::kWaiting)
    FrameState.store(frame_state::kComplete);
}
