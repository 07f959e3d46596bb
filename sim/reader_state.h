// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/tag_field.h"

namespace sim {

using ParameterBlock = std::array<std::uint8_t, 28>;

// The reader's factory parameter block (password 9427, encryption off).
ParameterBlock DefaultParameters();

// Everything the virtual reader remembers between commands.
struct ReaderState {
  std::uint16_t address = 1;
  std::string version = "V1.02";
  ParameterBlock parameters = DefaultParameters();
  std::vector<Tag> tags;
  // Chosen EPCs and TIDs for tags 0, 1, ... as they join the field.
  std::vector<std::vector<std::uint8_t>> chosenEpcs, chosenTids;

  // Grows or shrinks the field (0 to 255 tags); tags that stay keep what was
  // written to them.
  void SetTagCount(int n);
};

// Handles one command frame (checksum already verified) and returns the
// reply bytes, or nothing when the reader stays silent: a frame for another
// bus address or an unknown command. Commands that change the reader change
// state. The set-address reply goes out from the old address; the new
// address applies from the next frame.
std::optional<std::vector<std::uint8_t>> AnswerCommand(ReaderState& state,
                                                       const std::vector<std::uint8_t>& frame);

}  // namespace sim
