// SPDX-License-Identifier: Apache-2.0
#include "reader/parameters.h"

namespace reader {

// A fetch sends no data, so the call stops after the access byte and BuildCommand gets neither a
// data pointer nor a size.
CommandFrame BuildParameterRead(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeParameters, wire::kAccessFetch);
}

// The array type fixes the data length at wire::kParameterBlockSize, so a block of another size
// does not compile.
CommandFrame BuildParameterWrite(std::uint32_t readerAddress, const ParameterBlock& block) {
  return BuildCommand(readerAddress, wire::kCodeParameters, wire::kAccessSet, block.data(),
                      static_cast<int>(block.size()));
}

}  // namespace reader
