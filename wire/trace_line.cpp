// SPDX-License-Identifier: Apache-2.0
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
  // Pads on the left only: 12.345 has six characters and gets four blanks, while a stamp longer
  // than ten stays whole and shifts the rest of its line.
  if (stamp.size() < 10) stamp.insert(0, 10 - stamp.size(), ' ');
  return stamp;
}

}  // namespace

bool IsSecretPosition(const std::uint8_t* bytes, int count, int position) {
  // The count test must come first, since a frame too short to hold the code byte would otherwise
  // be read past its end.
  return count > kCodePosition && bytes[kCodePosition] == kCodeParameters &&
         (position == kPasswordPosition || position == kPasswordPosition + 1) && position < count;
}

std::string MaskedHex(std::span<const std::uint8_t> bytes, bool revealSecrets) {
  static const char kDigits[] = "0123456789ABCDEF";
  const int count = static_cast<int>(bytes.size());
  std::string text;
  text.reserve(3 * bytes.size());
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    // The whole frame is passed along with i, because the code byte decides whether this position
    // is masked.
    if (!revealSecrets && IsSecretPosition(bytes.data(), count, i)) {
      text += "**";
      continue;
    }
    // High half first: 0x7C gives '7', then 'C'.
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string TraceLine(double ms, TraceKind kind, const std::uint8_t* bytes, int count,
                      bool revealSecrets) {
  std::string line = Stamp(ms) + (kind == TraceKind::Command ? " cmd" : " rep");
  // Leaves before the cast below, where a negative count would turn into a huge span size; the
  // line then ends at its mark without a trailing blank.
  if (count <= 0) return line;
  return line + ' ' + MaskedHex(std::span(bytes, static_cast<std::size_t>(count)), revealSecrets);
}

std::string TraceNote(double ms, std::string_view text) {
  return Stamp(ms) + " --- " + std::string(text);
}

std::string TraceMeaning(double ms, std::string_view text) {
  return Stamp(ms) + " === " + std::string(text);
}

}  // namespace wire
