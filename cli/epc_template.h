// SPDX-License-Identifier: Apache-2.0
#pragma once
// The EPC pattern of an encoding batch: 24 characters, hexadecimal digits
// for the fixed part and one run of 'n' (a decimal counter, each digit one
// hexadecimal nibble, so "000123" reads as such) or of 'x' (a hexadecimal
// counter) for the number, e.g. "E2801160000000000000nnnn".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class EpcTemplate {
 public:
  // Null with a reason in *error when the pattern is not of that form.
  static std::optional<EpcTemplate> Parse(std::string_view pattern, std::string* error);

  // The largest number the counter field holds.
  std::uint64_t MaxNumber() const { return max_; }
  // The 12 EPC bytes for a number (at most MaxNumber()).
  std::vector<std::uint8_t> Epc(std::uint64_t number) const;
  // Whether an EPC already has this template's form (any number).
  bool Matches(const std::vector<std::uint8_t>& epc) const;

 private:
  std::string pattern_;  // upper-case hex digits, counter as 'n' or 'x'
  std::size_t first_ = 0, width_ = 0;
  bool decimal_ = true;
  std::uint64_t max_ = 0;
};

}  // namespace cli
