#include "wire/trace_line.h"

#include <charconv>

#include "wire/frame.h"

namespace wire {
namespace {

// "%10.3f", but with a point whatever the locale: the window runs under
// the user's locale, and its saved log must read as the other traces do.
std::string Stamp(double ms) {
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 3).ptr;
  std::string stamp(text, end);
  if (stamp.size() < 10) stamp.insert(0, 10 - stamp.size(), ' ');
  return stamp;
}

}  // namespace

bool IsSecretPosition(const std::uint8_t* bytes, int count, int position) {
  return count > kCodePosition && bytes[kCodePosition] == kCodeParameters &&
         (position == kPasswordPosition || position == kPasswordPosition + 1) && position < count;
}

std::string TraceLine(double ms, TraceKind kind, const std::uint8_t* bytes, int count,
                      bool revealSecrets) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string line = Stamp(ms) + (kind == TraceKind::Command ? " cmd" : " rep");
  line.reserve(line.size() + 3 * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    line += ' ';
    if (!revealSecrets && IsSecretPosition(bytes, count, i)) {
      line += "**";
      continue;
    }
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 0x0F];
  }
  return line;
}

std::string TraceNote(double ms, std::string_view text) {
  return Stamp(ms) + " --- " + std::string(text);
}

}  // namespace wire
