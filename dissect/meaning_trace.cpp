// SPDX-License-Identifier: Apache-2.0
#include "dissect/meaning_trace.h"

#include "wire/trace_line.h"

namespace dissect {

std::string TraceWithMeaning(const FrameRow& row, bool revealSecrets) {
  std::string text = TraceText(row, revealSecrets);
  if (row.kind != Kind::Command && row.kind != Kind::Reply) return text;
  // Under the frame line, before any note about it.
  const std::size_t end = text.find('\n');
  const std::string meaning = "\n" + wire::TraceMeaning(row.ms, FrameMeaning(row, revealSecrets));
  // TraceText may give several lines, as for a failure with bytes. The meaning brings its own
  // leading newline, so it slips in before the first one and the rest stays below.
  text.insert(end == std::string::npos ? text.size() : end, meaning);
  return text;
}

MeaningTraceWriter::MeaningTraceWriter(std::ostream& out, bool revealSecrets)
    : out_(out), revealSecrets_(revealSecrets), start_(exchange::Clock::now()) {}

void MeaningTraceWriter::OnFrame(const exchange::TapEvent& e) {
  // Follow must run before Row, which marks a reply with the last command Follow noted.
  follower_.Follow(e);
  const double ms = std::chrono::duration<double, std::milli>(e.at - start_).count();
  out_ << TraceWithMeaning(follower_.Row(e, ms), revealSecrets_) << '\n';
  out_.flush();
}

}  // namespace dissect
