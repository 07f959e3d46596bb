// SPDX-License-Identifier: Apache-2.0
#pragma once
// A tag's memory banks and every name they go by, in one table.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace reader {

// The value is the bank byte the memory frames carry.
enum class Bank : std::uint8_t { Reserved = 0, Epc = 1, Tid = 2, User = 3 };
inline constexpr int kBankCount = 4;

struct BankNames {
  Bank bank;
  std::string_view keyword;   // uhfctl's BANK argument: "epc"
  std::string_view name;      // in notes and the window's status line: "EPC"
  std::string_view logName;   // in the frame log: "EPC" ("Reserve" for the first)
  std::string_view listItem;  // the window's bank lists: "EPC Bank"
};

// clang-format off
inline constexpr std::array<BankNames, kBankCount> kBanks = {{
    {Bank::Reserved, "reserved", "Reserved", "Reserve", "Reserve"},
    {Bank::Epc,      "epc",      "EPC",      "EPC",     "EPC Bank"},
    {Bank::Tid,      "tid",      "TID",      "TID",     "TID Bank"},
    {Bank::User,     "user",     "User",     "User",    "User Bank"},
}};
// clang-format on

// The names of a bank byte; null for a byte that names no bank.
constexpr const BankNames* NamesOf(int bank) {
  return bank >= 0 && bank < kBankCount ? &kBanks[static_cast<std::size_t>(bank)] : nullptr;
}

// The bank a keyword names ("tid"), exactly as written.
constexpr std::optional<Bank> BankOfKeyword(std::string_view keyword) {
  for (const BankNames& names : kBanks)
    if (names.keyword == keyword) return names.bank;
  return std::nullopt;
}

}  // namespace reader
