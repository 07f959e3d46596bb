// SPDX-License-Identifier: Apache-2.0
#include "cli/epc_template.h"

#include <cctype>

namespace cli {

namespace {
constexpr std::size_t kEpcDigits = 24;
}

std::optional<EpcTemplate> EpcTemplate::Parse(std::string_view pattern, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<EpcTemplate> {
    if (error) *error = "template: " + why;
    return std::nullopt;
  };
  if (pattern.size() != kEpcDigits)
    return fail("expected 24 characters (12 EPC bytes), got " + std::to_string(pattern.size()));
  EpcTemplate t;
  const auto first = pattern.find_first_of("nx");
  if (first == std::string_view::npos) return fail("no counter field ('nnnn' or 'xxxx')");
  const char kind = pattern[first];
  // The field ends at the first character of another kind, or at the end of the pattern when there
  // is none.
  auto last = pattern.find_first_not_of(kind, first);
  if (last == std::string_view::npos) last = pattern.size();
  // Catches a second run as well as a mix: in "nnxx" the field ends after "nn" and the "x" is
  // found here.
  if (pattern.find_first_of("nx", last) != std::string_view::npos)
    return fail("only one counter field, of one kind");
  t.first_ = first;
  t.width_ = last - first;
  t.decimal_ = kind == 'n';
  // Fifteen hexadecimal digits make 16^15 = 2^60, which fits 64 bits; sixteen would overflow max_
  // to 0 before the decrement.
  if (t.width_ > 15) return fail("counter field wider than 15 digits");
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (i >= t.first_ && i < last) continue;
    if (!std::isxdigit(static_cast<unsigned char>(pattern[i])))
      return fail(std::string("'") + pattern[i] + "' is not a hexadecimal digit");
  }
  t.pattern_.assign(pattern);
  for (char& c : t.pattern_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The upper-casing above also changed the counter letters, so they are set back.
  for (std::size_t i = t.first_; i < last; ++i) t.pattern_[i] = kind;
  // One more than the largest number, then decremented: four digits give 9999 in decimal and 65535
  // in hexadecimal.
  t.max_ = 1;
  for (std::size_t i = 0; i < t.width_; ++i) t.max_ *= t.decimal_ ? 10 : 16;
  --t.max_;
  return t;
}

std::vector<std::uint8_t> EpcTemplate::Epc(std::uint64_t number) const {
  std::string digits = pattern_;
  const unsigned base = decimal_ ? 10 : 16;
  // Fills the field from its right end, with leading zeros: 123 in six decimal digits gives the
  // bytes 00 01 23. A number above MaxNumber() would lose its upper digits.
  for (std::size_t i = 0; i < width_; ++i) {
    digits[first_ + width_ - 1 - i] = "0123456789ABCDEF"[number % base];
    number /= base;
  }
  std::vector<std::uint8_t> bytes(kEpcDigits / 2);
  // Works for upper-case digits only, which Parse and the digit table above ensure.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(nibble(digits[2 * i]) * 16 + nibble(digits[2 * i + 1]));
  return bytes;
}

bool EpcTemplate::Matches(const std::vector<std::uint8_t>& epc) const {
  if (epc.size() * 2 != kEpcDigits) return false;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < kEpcDigits; ++i) {
    // An even position is the high nibble of its byte, an odd one the low nibble.
    const char c = kDigits[(epc[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F];
    if (i >= first_ && i < first_ + width_) {
      // A decimal field refuses A to F; a hexadecimal one takes any nibble.
      if (decimal_ && c > '9') return false;
    } else if (c != pattern_[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace cli
