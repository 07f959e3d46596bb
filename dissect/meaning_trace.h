// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfctl's --trace: each frame's trace line (link/trace_writer.h), then
// what it says on a line of its own, in the frame log's words:
//
//     0.412 cmd 7C 01 00 81 32 00 D0
//     0.412 === parameters read · checksum ok
//
// The frame lines stay as every trace writes them; notes keep "---".
#include <ostream>
#include <string>

#include "dissect/frame_meaning.h"
#include "link/exchange.h"

namespace dissect {

// The trace text of one row: the lines every trace writer gives for it,
// with a command's or reply's meaning right under its frame line.
std::string TraceWithMeaning(const FrameRow& row, bool revealSecrets);

class MeaningTraceWriter : public exchange::Tap {
 public:
  explicit MeaningTraceWriter(std::ostream& out, bool revealSecrets = false);
  void OnFrame(const exchange::TapEvent& event) override;

 private:
  std::ostream& out_;
  const bool revealSecrets_;
  const exchange::Clock::time_point start_;
  FrameFollower follower_;
};

}  // namespace dissect
