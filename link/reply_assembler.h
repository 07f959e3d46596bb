#pragma once
#include <atomic>
#include <cstdint>

// How the assembler decides that a reply is complete.
enum class ReplyRule {
  // Position 5 is the data length L; the reply is complete after L + 7 bytes.
  LengthByte,
  // Inventory replies: position 5 is the record count N and position 6 the
  // record length R; complete once all N * R record bytes (from position 7)
  // have arrived, and never before the L + 7 bytes of the plain rule.
  RecordCount,
};

// Assembles one reply frame byte by byte. Position 0 is always the 0xCC
// header. FrameState: 0 waiting, 1 a whole reply assembled, 2 timed out.
struct TReplyAssembler {
  static constexpr int kRxBufferSize = 1024;

  std::uint8_t RxBuffer[kRxBufferSize] = {};
  std::int32_t RxCount = 0;
  std::uint8_t RxLength = 0;
  std::atomic<std::int32_t> FrameState{0};
  ReplyRule Rule = ReplyRule::LengthByte;

  // Clears the state and the whole buffer before an exchange.
  void ResetReply(ReplyRule rule = ReplyRule::LengthByte);
  // Takes one received byte. Never writes outside RxBuffer.
  void FeedByte(std::uint8_t b);

 private:
  int CompleteAfter() const;
};
