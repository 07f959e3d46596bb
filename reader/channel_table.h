// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace reader {
// Channels of the fixed and hopping frequencies: index k is channel k + 1
// at 860.5 + 0.5 k MHz. The parameter block carries indexes.
constexpr int kChannelCount = 200;
// Channel index k in kHz, so that no rounding creeps into a text.
constexpr int ChannelKHz(int index) { return 860'500 + 500 * index; }

}  // namespace reader
