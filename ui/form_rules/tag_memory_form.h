// SPDX-License-Identifier: Apache-2.0
#pragma once
// The single-tag page's memory controls as plain values: the bank, the
// word address and the data the reader's memory operations take.
#include <cstdint>
#include <string_view>
#include <vector>

#include "reader/tag_bank.h"
#include "ui/form_rules/int_text.h"

namespace ui::form_rules {

// The bank list's item index is the bank byte sent.
reader::Bank BankOfItem(int bankItem);

// Word address for a start list item: the index + 2.
int WordAddress(int startItemIndex);

// The data field read by position: byte i is the piece at characters 3·i
// and 3·i + 1. A missing or blank-only piece is 0; any other piece must be
// hexadecimal as it stands (a digit beside a blank is not), else the
// conversion error of that piece with its leading "$". Never more than
// the bytes a write frame holds (reader's kMaxWriteBytes).
Converted<std::vector<std::uint8_t>> ParseWriteData(std::string_view text, int lengthBytes);

}  // namespace ui::form_rules
