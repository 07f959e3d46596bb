// SPDX-License-Identifier: Apache-2.0
#include "gs1/gs1_digits.h"

#include <cstdio>

namespace gs1 {

// An empty string passes, so a caller that needs digits must check the length too.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only, since each character is used as its offset from '0'. For "123" the sum is
// 3*3 + 2*1 + 1*3 = 14, giving '6'.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  bool three = true;  // the rightmost digit weighs 3
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * (three ? 3 : 1);
    three = !three;
  }
  // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Pads but never cuts: 12345 at width 3 stays "12345".
std::string PaddedDigits(std::uint64_t value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// 10^20 would no longer fit 64 bits and would wrap silently.
std::uint64_t PowerOfTen(int n) {
  std::uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

bool IsEncodableCharacter(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c >= '%' && c <= '/') return true;  // % & ' ( ) * + , - . /
  if (c >= ':' && c <= '?') return true;  // : ; < = > ?
  return c == '!' || c == '"' || c == '_';
}

std::string UriEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '%' || c == '&' || c == '/' || c == '<' || c == '>' || c == '?') {
      char esc[4];
      // Percent sign, two hex digits and the terminator fill esc exactly.
      std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
      out += esc;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace gs1
