#include "wire/trace_line.h"

#include <cstdio>

#include "wire/frame.h"

namespace wire {
namespace {

std::string Stamp(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%10.3f", ms);
  return text;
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
