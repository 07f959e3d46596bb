// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/tag_memory_form.h"

#include <algorithm>

#include "reader/tag_memory.h"

namespace ui::form_rules {
namespace {

// A piece counts as empty when every character is a blank or a control
// character (what trimming would remove).
bool BlankPiece(std::string_view piece) {
  return std::all_of(piece.begin(), piece.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The text comes as UTF-8, but positions count characters as the operator
// sees them: one character may take several bytes. Returns the byte offset
// of the character `skip` characters on from byte offset `from` (the end
// of the text if it has fewer). Any byte that is not a continuation byte
// starts a character, so malformed text is still walked safely.
std::size_t SkipCharacters(std::string_view text, std::size_t from, int skip) {
  auto continuation = [&](std::size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  for (; skip > 0 && from < text.size(); --skip) {
    ++from;
    while (from < text.size() && continuation(from)) ++from;
  }
  return from;
}

}  // namespace

reader::Bank BankOfItem(int bankItem) {
  return static_cast<reader::Bank>(static_cast<std::uint8_t>(bankItem));
}

int WordAddress(int startItemIndex) { return startItemIndex + 2; }

Converted<std::vector<std::uint8_t>> ParseWriteData(std::string_view text, int lengthBytes) {
  const int length = std::clamp(lengthBytes, 0, reader::kMaxWriteBytes);
  std::vector<std::uint8_t> data;
  std::size_t start = 0;  // byte offset of character 3·i
  for (int i = 0; i < length; ++i) {
    const std::size_t end = SkipCharacters(text, start, 2);
    const std::string_view piece = text.substr(start, end - start);
    start = SkipCharacters(text, end, 1);
    if (BlankPiece(piece)) {
      data.push_back(0);
      continue;
    }
    const Converted<std::int32_t> value = HexFieldToInt(piece);
    if (const auto* error = std::get_if<ConversionError>(&value)) return *error;
    data.push_back(static_cast<std::uint8_t>(std::get<std::int32_t>(value) & 0xFF));
  }
  return data;
}

}  // namespace ui::form_rules
