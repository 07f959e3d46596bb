// SPDX-License-Identifier: Apache-2.0
#include "wire/frame.h"

namespace wire {

int CommandFrameSize(const std::uint8_t* header6) {
  const int length = header6[kLengthPosition];
  if (header6[kCodePosition] == kCodeTagMemory && header6[kAccessPosition] == kAccessSet &&
      length >= 3) {
    // Length byte W + 3: bank, word address, W, then 2·W data bytes.
    const int words = length - 3;
    return kCommandOverhead + 3 + 2 * words;
  }
  return kCommandOverhead + length;
}

}  // namespace wire
