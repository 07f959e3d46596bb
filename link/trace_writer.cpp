#include "link/trace_writer.h"

#include <string>

#include "wire/trace_line.h"

namespace exchange {

TraceWriter::TraceWriter(std::ostream& out, bool revealSecrets)
    : out_(out), revealSecrets_(revealSecrets), start_(Clock::now()) {}

void TraceWriter::OnFrame(const TapEvent& e) {
  const double ms = std::chrono::duration<double, std::milli>(e.at - start_).count();
  const auto* bytes = e.bytes.data();
  const int n = static_cast<int>(e.bytes.size());
  switch (e.kind) {
    case TapEvent::Kind::Command:
      out_ << wire::TraceLine(ms, wire::TraceKind::Command, bytes, n, revealSecrets_) << '\n';
      break;
    case TapEvent::Kind::Reply:
      out_ << wire::TraceLine(ms, wire::TraceKind::Reply, bytes, n, revealSecrets_) << '\n';
      break;
    case TapEvent::Kind::Stray:
      out_ << wire::TraceNote(
                  ms, std::to_string(e.strayReplies) + " reply(ies) to another command dropped")
           << '\n';
      break;
    case TapEvent::Kind::Failure: {
      std::string text(OutcomeName(e.outcome));
      if (e.outcome == Outcome::NoReply) text += " within " + std::to_string(e.limitMs) + " ms";
      if (n > 0) {
        out_ << wire::TraceLine(ms, wire::TraceKind::Reply, bytes, n, revealSecrets_)
             << "  (incomplete)\n";
      }
      out_ << wire::TraceNote(ms, text) << '\n';
      break;
    }
  }
  out_.flush();
}

}  // namespace exchange
