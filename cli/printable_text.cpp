// SPDX-License-Identifier: Apache-2.0
#include "cli/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence at the start of s (overlong forms,
// surrogates and code points past U+10FFFF are invalid), or 0; its code
// point in *code.
std::size_t SequenceLength(std::string_view s, char32_t* code) {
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
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (b & 0x3F);
  }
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
    const std::size_t taken = length ? length : 1;
    if (length && !IsControl(code))
      out.append(text.substr(0, taken));
    else
      AppendEscaped(out, text.substr(0, taken));
    text.remove_prefix(taken);
  }
  return out;
}

}  // namespace cli
