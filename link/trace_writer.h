// SPDX-License-Identifier: Apache-2.0
#pragma once
// A frame tap that writes the shared trace line format to a stream, with
// milliseconds counted from the writer's creation.
#include <ostream>
#include <string>

#include "link/exchange.h"

namespace exchange {

// The trace's words for an exchange that ended without a reply ("no reply
// within 2000 ms") and for dropped replies to other commands.
std::string FailureText(Outcome outcome, int limitMs);
std::string StrayText(int strayReplies);
// "line errors: overrun, framing" for port::LineError bits.
std::string LineErrorText(unsigned lineErrors);

// The trace's text for one event, ms after the trace began: one line, or
// for a failure after some bytes two ("\n" between them, none at the end).
std::string TraceText(const TapEvent& event, double ms, bool revealSecrets);

class TraceWriter : public Tap {
 public:
  explicit TraceWriter(std::ostream& out, bool revealSecrets = false);
  void OnFrame(const TapEvent& event) override;

 private:
  std::ostream& out_;
  const bool revealSecrets_;
  const Clock::time_point start_;
};

}  // namespace exchange
