// SPDX-License-Identifier: Apache-2.0
#pragma once
// An EPC written with its length: the PC word's length bits say how many
// EPC words a tag reports, so a 198-bit EPC written under a PC word that
// still says 96 bits would be reported cut short.
#include <cstdint>
#include <vector>

#include "reader/session.h"

namespace cli {

struct TagEpc {
  std::uint16_t pc = 0;
  std::vector<std::uint8_t> epc;  // as many words as the PC word says
};

// The EPC bank's PC word.
reader::Outcome<std::uint16_t> ReadPcWord(reader::Session& session);

// The PC word; seen (what the inventory showed of the EPC) is completed
// from the EPC bank when the PC word gives more words than it has.
reader::Outcome<TagEpc> ReadTagEpc(reader::Session& session, const std::vector<std::uint8_t>& seen);

// Writes epc (whole words) from word 2 when pc already gives its length,
// else the PC word with the new length and the EPC from word 1 in one write.
reader::Outcome<reader::Nothing> WriteEpcWithLength(reader::Session& session, std::uint16_t pc,
                                                    const std::vector<std::uint8_t>& epc);

// The PC word and the words of an EPC of epcBytes bytes, read back in one read.
reader::Outcome<TagEpc> ReadBackEpc(reader::Session& session, std::size_t epcBytes);

// What a read-back shows that differs from the EPC written: "" when it
// matches, else "read back HEX" or "the PC word says 6 words (96 bits)".
std::string ReadBackDifference(const TagEpc& back, const std::vector<std::uint8_t>& written);

}  // namespace cli
