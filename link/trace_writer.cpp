// SPDX-License-Identifier: Apache-2.0
#include "link/trace_writer.h"

#include <string>

#include "port/port.h"
#include "wire/checksum.h"
#include "wire/trace_line.h"

namespace exchange {

// Construction time is the zero point for every time in the trace. The stream is held by
// reference, so it must outlive the writer.
TraceWriter::TraceWriter(std::ostream& out, bool revealSecrets)
    : out_(out), revealSecrets_(revealSecrets), start_(Clock::now()) {}

// Only NoReply names the limit: with limitMs 2000 the text ends in "within 2000 ms".
std::string FailureText(Outcome outcome, int limitMs) {
  std::string text(OutcomeName(outcome));
  if (outcome == Outcome::NoReply) text += " within " + std::to_string(limitMs) + " ms";
  return text;
}

std::string StrayText(int strayReplies) {
  return std::to_string(strayReplies) + " reply(ies) to another command dropped";
}

std::string LineErrorText(unsigned lineErrors) {
  static const struct {
    unsigned bit;
    const char* name;
  } kNames[] = {{port::kOverrun, "overrun"},
                {port::kFraming, "framing"},
                {port::kParity, "parity"},
                {port::kBreak, "break"},
                {port::kInputOverflow, "input queue overflow"}};
  // Names follow table order, whatever the bit values: overrun and parity together give "line
  // errors: overrun, parity". A bit missing from the table adds nothing.
  std::string text = "line errors:";
  const char* separator = " ";
  for (const auto& n : kNames) {
    if (!(lineErrors & n.bit)) continue;
    text += separator;
    text += n.name;
    separator = ", ";
  }
  return text;
}

// The text may span two lines but carries no final newline, which OnFrame adds.
std::string TraceText(const TapEvent& e, double ms, bool revealSecrets) {
  const auto* bytes = e.bytes.data();
  const int n = static_cast<int>(e.bytes.size());
  switch (e.kind) {
    case TapEvent::Kind::Command:
      return wire::TraceLine(ms, wire::TraceKind::Command, bytes, n, revealSecrets);
    case TapEvent::Kind::Reply: {
      std::string line = wire::TraceLine(ms, wire::TraceKind::Reply, bytes, n, revealSecrets);
      // The reply is taken as it is, as it always was; the trace says so.
      if (n > 0 && FrameChecksum(bytes, n) != 0)
        line += "\n" + wire::TraceNote(ms, "checksum does not add up; reply taken as it is");
      return line;
    }
    case TapEvent::Kind::Stray: return wire::TraceNote(ms, StrayText(e.strayReplies));
    case TapEvent::Kind::LineError: return wire::TraceNote(ms, LineErrorText(e.lineErrors));
    case TapEvent::Kind::Failure: {
      std::string lines;
      // With no bytes received, the failure note stands alone; otherwise the partial reply comes
      // first and ends its own line.
      if (n > 0)
        lines = wire::TraceLine(ms, wire::TraceKind::Reply, bytes, n, revealSecrets) +
                "  (incomplete)\n";
      return lines + wire::TraceNote(ms, FailureText(e.outcome, e.limitMs));
    }
  }
  return {};
}

void TraceWriter::OnFrame(const TapEvent& e) {
  // Uses the event's own stamp, so time spent in reporting does not shift it.
  const double ms = std::chrono::duration<double, std::milli>(e.at - start_).count();
  out_ << TraceText(e, ms, revealSecrets_) << '\n';
  // Flushing per event keeps finished lines out of the stream's buffer, where an abrupt exit could
  // lose them.
  out_.flush();
}

}  // namespace exchange
