// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// Splits the bytes a client writes into command frames, as the reader's
// receiver does: a frame starts at 0x7C and ends with a checksum over all
// bytes before it. A frame whose checksum is wrong is rejected and the hunt
// for a header resumes at the byte after its 0x7C.
class CommandParser {
 public:
  using FrameSink = std::function<void(const std::vector<std::uint8_t>&)>;

  // onFrame gets every frame with a correct checksum; onRejected (optional)
  // every candidate frame whose checksum failed.
  explicit CommandParser(FrameSink onFrame, FrameSink onRejected = {});

  void Feed(const std::uint8_t* bytes, int n);
  // The line went idle in the middle of a frame: that frame is given up, and
  // any whole frame that starts at a later 0x7C among the bytes already
  // received is still taken. Nothing is left pending afterwards.
  void DropStalledFrame();
  bool HasPartialFrame() const { return !pending_.empty(); }
  const std::vector<std::uint8_t>& PartialFrame() const { return pending_; }

  // Whole frame size once the first six bytes are known. The tag-memory
  // write (0x12/0x31) carries its word count W + 3 in the length byte while
  // its payload is bank, word address, W and 2*W data bytes.
  static int FrameSize(const std::uint8_t* header6);

 private:
  void Scan();

  std::vector<std::uint8_t> pending_;
  FrameSink onFrame_;
  FrameSink onRejected_;
};

}  // namespace sim
