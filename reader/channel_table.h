#pragma once
#include <string>
#include <string_view>
#include <vector>

// Channels of the fixed and hopping frequency lists: item k is channel k + 1
// at 860.5 + 0.5 k MHz. The parameter block carries item indexes.
constexpr int kChannelCount = 200;
// Channel index k in kHz, so that no rounding creeps into a text.
constexpr int ChannelKHz(int index) { return 860'500 + 500 * index; }

// The 200 list texts, e.g. "01-860.50M" ... "200-960.00M"; the separator
// before the two decimals is the user's locale one, given by the caller.
std::vector<std::string> ChannelTable(std::string_view decimalSeparator);
