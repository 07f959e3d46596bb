#pragma once
#include <atomic>
#include <cstdint>

// How the assembler decides that a reply is complete.
enum class ReplyRule {
  // Position 5 is the data length L; the reply is complete after L + 7 bytes.
  LengthByte,
  // Inventory replies: position 5 is the record count N and position 6 the
  // record length R; the N * R record bytes follow from position 7 and the
  // reply's checksum after them, so it is complete after 8 + N * R bytes.
  RecordCount,
};

// The layout of a reply to this command code: the multi-tag inventory (0x11)
// counts records, every other reply carries its data length.
ReplyRule ReplyRuleFor(std::uint8_t command);

// Assembles one reply frame byte by byte. Position 0 is always the 0xCC
// header. FrameState: 0 waiting, 1 a whole reply assembled, 2 timed out.
struct TReplyAssembler {
  static constexpr int kRxBufferSize = 1024;
  // Expected command code that accepts a reply to any command.
  static constexpr int kAnyCommand = -1;

  std::uint8_t RxBuffer[kRxBufferSize] = {};
  std::int32_t RxCount = 0;
  std::uint8_t RxLength = 0;
  std::atomic<std::int32_t> FrameState{0};
  ReplyRule Rule = ReplyRule::LengthByte;
  // The command code a reply must echo at position 3 (kAnyCommand: no check).
  int ExpectedCommand = kAnyCommand;

  // Clears the state and the whole buffer before an exchange. A reply that
  // echoes another code than expectedCommand (say, the late reply to an
  // earlier command) is dropped whole and the hunt for a header goes on.
  void ResetReply(ReplyRule rule = ReplyRule::LengthByte,
                  int expectedCommand = kAnyCommand);
  // Takes one received byte. Never writes outside RxBuffer.
  void FeedByte(std::uint8_t b);

 private:
  // Bytes of the frame under assembly, once its length fields have arrived.
  int FrameBytes(ReplyRule rule) const;
  // Forgets a stray reply whose length is now known and skips its rest.
  void DropStray(int frameBytes);

  bool stray_ = false;  // the frame under assembly answers another command
  int skip_ = 0;        // bytes of a dropped stray reply still to come
};
