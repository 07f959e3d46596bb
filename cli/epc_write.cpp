// SPDX-License-Identifier: Apache-2.0
#include "cli/epc_write.h"

#include <algorithm>

#include "reader/tag_memory.h"
#include "wire/byte_order.h"
#include "wire/hex_text.h"

namespace cli {

namespace {

// Needs at least two bytes; callers check the size first.
std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes) {
  return wire::BigEndian16(bytes.data());
}

}  // namespace

reader::Outcome<std::uint16_t> ReadPcWord(reader::Session& session) {
  const auto pc = session.ReadMemory(reader::Bank::Epc, reader::kPcWordAddress, 1);
  // A read that succeeds but brings less than one word counts as Incomplete, so the word is never
  // taken from missing bytes.
  if (!pc.ok() || pc.value.size() < 2)
    return pc.As<std::uint16_t>(pc.ok() ? reader::Failure::Incomplete : pc.failure, 0);
  return pc.As<std::uint16_t>(reader::Failure::None, WordAt(pc.value));
}

reader::Outcome<TagEpc> ReadTagEpc(reader::Session& session,
                                   const std::vector<std::uint8_t>& seen) {
  const auto pc = ReadPcWord(session);
  if (!pc.ok()) return pc.As<TagEpc>(pc.failure);
  TagEpc tag{pc.value, seen};
  const int words = reader::EpcWordsOfPc(tag.pc);
  // The EPC already seen is kept unless the PC word states a longer one: with 6 words (12 bytes)
  // in the PC and 8 bytes seen, the whole EPC is read from memory.
  if (static_cast<std::size_t>(words) * 2 > seen.size()) {
    const auto whole = session.ReadMemory(reader::Bank::Epc, reader::kEpcWordAddress, words);
    if (!whole.ok()) return whole.As<TagEpc>(whole.failure);
    tag.epc = whole.value;
    return whole.As<TagEpc>(reader::Failure::None, std::move(tag));
  }
  return pc.As<TagEpc>(reader::Failure::None, std::move(tag));
}

reader::Outcome<reader::Nothing> WriteEpcWithLength(reader::Session& session, std::uint16_t pc,
                                                    const std::vector<std::uint8_t>& epc) {
  // The EPC must be a whole number of words; an odd last byte would not be counted.
  const int words = static_cast<int>(epc.size() / 2);
  // When the length stays the same, the PC word is left alone and only the EPC is written.
  if (reader::EpcWordsOfPc(pc) == words)
    return session.WriteMemory(reader::Bank::Epc, reader::kEpcWordAddress, epc);
  const std::uint16_t next = reader::PcWithEpcWords(pc, words);
  const auto pcBytes = wire::BigEndianBytes(next);
  // PC word and EPC go out in one write that starts at the PC word, as the EPC follows it directly
  // in the bank.
  std::vector<std::uint8_t> data(pcBytes.begin(), pcBytes.end());
  data.insert(data.end(), epc.begin(), epc.end());
  return session.WriteMemory(reader::Bank::Epc, reader::kPcWordAddress, data);
}

reader::Outcome<TagEpc> ReadBackEpc(reader::Session& session, std::size_t epcBytes) {
  const int words = static_cast<int>(epcBytes / 2);
  // One word more than the EPC, for the PC before it: 12 bytes take 7 words. A shorter answer
  // still passes if it holds the PC, and then shows up as a difference in ReadBackDifference.
  const auto back = session.ReadMemory(reader::Bank::Epc, reader::kPcWordAddress, 1 + words);
  if (!back.ok() || back.value.size() < 2)
    return back.As<TagEpc>(back.ok() ? reader::Failure::Incomplete : back.failure);
  TagEpc tag;
  tag.pc = WordAt(back.value);
  tag.epc.assign(back.value.begin() + 2, back.value.end());
  return back.As<TagEpc>(reader::Failure::None, std::move(tag));
}

// Empty means that both the bytes and the stated length match.
std::string ReadBackDifference(const TagEpc& back, const std::vector<std::uint8_t>& written) {
  if (back.epc != written) return "read back " + wire::HexCompact(back.epc);
  const int words = reader::EpcWordsOfPc(back.pc);
  // A tag sends as many EPC words as its PC states, so the right bytes under a wrong length would
  // still be seen as another EPC. For 12 bytes written and a PC of 4 words the text says 4 words
  // (64 bits).
  if (static_cast<std::size_t>(words) * 2 != written.size())
    return "the PC word says " + std::to_string(words) + " words (" + std::to_string(words * 16) +
           " bits)";
  return {};
}

}  // namespace cli
