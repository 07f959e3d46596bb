// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/channel_list.h"

#include <cstdio>
#include <utility>

#include "reader/channel_table.h"

namespace ui::form_rules {

std::vector<std::string> ChannelListTexts(std::string_view decimalSeparator) {
  std::vector<std::string> texts;
  texts.reserve(reader::kChannelCount);
  for (int k = 0; k < reader::kChannelCount; ++k) {
    const int hundredths = reader::ChannelKHz(k) / 10;
    char number[16];
    char whole[16];
    char cents[8];
    std::snprintf(number, sizeof number, "%02d", k + 1);
    std::snprintf(whole, sizeof whole, "%d", hundredths / 100);
    std::snprintf(cents, sizeof cents, "%02d", hundredths % 100);
    std::string text = number;
    text += '-';
    text += whole;
    text += decimalSeparator;
    text += cents;
    text += 'M';
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace ui::form_rules
