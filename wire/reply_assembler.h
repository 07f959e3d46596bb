// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <cstdint>

#include "wire/frame.h"

// How the assembler decides that a reply is complete.
enum class ReplyRule {
  // Position 5 is the data length L; the reply is complete after L + 7 bytes.
  LengthByte,
  // Inventory replies: position 5 is the record count N and position 6 the
  // record length R; the N * R record bytes follow from position 7 and the
  // reply's checksum after them, so it is complete after 8 + N * R bytes.
  RecordCount,
};

// The layout of a reply to this command code: the multi-tag inventory
// counts records, every other reply carries its data length.
ReplyRule ReplyRuleFor(std::uint8_t command);

// FrameState values: the one word the receive thread and the exchange hand
// the reply over with.
namespace frame_state {
inline constexpr std::int32_t kWaiting = 0;
inline constexpr std::int32_t kComplete = 1;
inline constexpr std::int32_t kTimedOut = 2;
}  // namespace frame_state

// Assembles one reply frame byte by byte. Position 0 is always the 0xCC
// header.
struct TReplyAssembler {
  static constexpr int kRxBufferSize = wire::kRxBufferSize;
  // Expected command code that accepts a reply to any command.
  static constexpr int kAnyCommand = -1;

  std::uint8_t RxBuffer[kRxBufferSize] = {};
  std::int32_t RxCount = 0;
  std::uint8_t RxLength = 0;
  std::atomic<std::int32_t> FrameState{frame_state::kWaiting};
  ReplyRule Rule = ReplyRule::LengthByte;
  // The command code a reply must echo at position 3 (kAnyCommand: no check).
  int ExpectedCommand = kAnyCommand;
  // Replies to other commands dropped since the last reset.
  int StrayReplies = 0;

  // Clears the state and the whole buffer before an exchange. A reply that
  // echoes another code than expectedCommand (say, the late reply to an
  // earlier command) is dropped whole and the hunt for a header goes on.
  void ResetReply(ReplyRule rule = ReplyRule::LengthByte, int expectedCommand = kAnyCommand);
  // Takes one received byte. Never writes outside RxBuffer.
  void FeedByte(std::uint8_t b);
  // The fewest bytes that must still come before the reply can be complete:
  // what its length fields announce less what has come, or before them the
  // shortest reply (after a stray's rest). At least 1 while waiting, 0 once
  // complete or given up. The receive thread waits for that many at once
  // instead of waking for every byte.
  int LeastBytesToCome() const;

 private:
  // The receive steps, by the count c of bytes taken with this one.
  void TakeHeader(std::uint8_t b);       // c = 1: only 0xCC starts a reply
  void TakeCode(std::uint8_t b);         // c = 4: the echoed command code
  void TakeStatus(std::uint8_t b);       // c = 5: only 00 and 01 go on
  void TakeLength(std::uint8_t b);       // c = 6: L (or N)
  void TakeData(int c, std::uint8_t b);  // c >= 7
  // Bytes of the frame under assembly, once its length fields have arrived.
  int FrameBytes(ReplyRule rule) const;
  // Forgets a stray reply whose length is now known and skips its rest.
  void DropStray(int frameBytes);

  bool stray_ = false;  // the frame under assembly answers another command
  int skip_ = 0;        // bytes of a dropped stray reply still to come
};
