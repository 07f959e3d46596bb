// SPDX-License-Identifier: Apache-2.0
#pragma once
// The items of the window's channel lists (fixed frequency and the six
// hopping ones), one per channel of reader/channel_table.h.
#include <string>
#include <string_view>
#include <vector>

namespace ui::form_rules {

// The 200 list texts, e.g. "01-860.50M" ... "200-960.00M"; the separator
// before the two decimals is the user's locale one, given by the caller.
std::vector<std::string> ChannelListTexts(std::string_view decimalSeparator);

}  // namespace ui::form_rules
