// SPDX-License-Identifier: Apache-2.0
#include "cli/printable_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence at the start of s (overlong forms,
// surrogates and code points past U+10FFFF are invalid), or 0; its code
// point in *code.
std::size_t SequenceLength(std::string_view s, char32_t* code) {
  // Reads s[0] without a check, so s must not be empty; the loop in Printable ensures that. For
  // the bytes E2 82 AC the length is 3 and the code grows from 0x2 to 0x82 to 0x20AC, which is
  // above the minimum of 0x800.
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  std::size_t length = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, min = 0x80, *code = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, min = 0x800, *code = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, *code = b0 & 0x07;
  } else {
    // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a sequence.
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80.
  if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||           // C0, DEL, C1
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);  // direction overrides
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    char buf[5];
    // Four characters and the NUL fill the buffer. The cast through uint8_t keeps a negative char
    // such as 0x9b from being sign-extended to eight digits.
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(ch)));
    out += buf;
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t code = 0;
    const std::size_t length = SequenceLength(text, &code);
    // An invalid sequence uses up one byte only, so a valid character right after a broken lead
    // byte is still shown.
    const std::size_t taken = length ? length : 1;
    if (length && !IsControl(code))
      out.append(text.substr(0, taken));
    else
      AppendEscaped(out, text.substr(0, taken));
    text.remove_prefix(taken);
  }
  return out;
}

namespace {

// The cuts move back to a character start, so valid UTF-8 keeps 37 to 40 bytes at the head and 4
// to 7 at the tail.
constexpr std::size_t kLongestRun = 100, kHeadKept = 40, kTailKept = 4;

// Back to the start of a UTF-8 character, so a cut never splits one.
std::size_t CharacterStart(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string ShortenedRuns(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view run = text.substr(start, end - start);
    // The quotes and punctuation around an argument stay whole.
    const std::size_t lead = std::min(run.find_first_not_of("'\"("), run.size());
    // For "abc", with its double quotes and comma, lead is 1 and trail is 6 - 4 = 2, leaving abc
    // as the core. A run of punctuation alone, or an empty one between two blanks, has an empty
    // core and is copied unchanged.
    const std::size_t trail =
        lead == run.size() ? 0 : run.size() - (run.find_last_not_of("'\"),.;:?") + 1);
    const std::string_view core = run.substr(lead, run.size() - lead - trail);
    if (core.size() > kLongestRun) {
      const std::size_t tail = CharacterStart(core, core.size() - kTailKept);
      out += run.substr(0, lead);
      out += core.substr(0, CharacterStart(core, kHeadKept));
      out += "…(" + std::to_string(core.size()) + " characters)…";
      out += core.substr(tail);
      out += run.substr(run.size() - trail);
    } else {
      out += run;
    }
    // Leaving here avoids adding a blank after the last run. A text that ends in a blank gets one
    // more, empty run, so its blank is kept.
    if (end == text.size()) break;
    out += ' ';
    start = end + 1;
  }
  return out;
}

}  // namespace cli
