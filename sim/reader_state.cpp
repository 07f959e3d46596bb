// SPDX-License-Identifier: Apache-2.0
#include "sim/reader_state.h"

#include <algorithm>
#include <cstdio>

#include "wire/byte_order.h"
#include "wire/checksum.h"
#include "wire/frame.h"

namespace sim {

namespace {

using namespace wire;
// Turns one command frame into the virtual reader's reply bytes and applies what the command
// changes. AnswerCommand checks the address, then picks a handler by command code and access byte.
// The handlers gather data bytes and frame them through Plain, or through Reply where the byte at
// 5 is not the data length. They read and change the caller's ReaderState in place without
// locking, so the caller must serialise the calls. Memory commands and the EPC read work on the
// first tag in the field.
constexpr std::uint8_t kOk = kStatusOk;
constexpr std::uint8_t kFail = kStatusFailed;
constexpr std::uint8_t kFetch = kAccessFetch;
constexpr std::uint8_t kSet = kAccessSet;
constexpr int kPassword = 9427;
constexpr int kRecordBytes = 14;

// CC, address low, address high, command, status, the byte at 5, the data
// bytes, checksum. The byte at 5 is the data length except in the inventory.
std::vector<std::uint8_t> Reply(const ReaderState& state, std::uint8_t command, std::uint8_t status,
                                std::uint8_t byte5, const std::vector<std::uint8_t>& data) {
  const auto address = LittleEndianBytes(state.address);
  std::vector<std::uint8_t> reply = {kReplyHeader, address[0], address[1], command, status, byte5};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(FrameChecksum(reply.data(), static_cast<int>(reply.size())));
  return reply;
}

// The data length must fit in one byte. An inventory of 255 tags has 1 + 255 * 14 = 3571 data
// bytes, so Inventory calls Reply with the tag count instead.
std::vector<std::uint8_t> Plain(const ReaderState& state, std::uint8_t command, std::uint8_t status,
                                const std::vector<std::uint8_t>& data = {}) {
  return Reply(state, command, status, static_cast<std::uint8_t>(data.size()), data);
}

std::vector<std::uint8_t> Identification(const ReaderState& state) {
  // Data index = reply position - 6: version at 25-29, address at 35-39.
  std::vector<std::uint8_t> data(34, 0);
  // A version shorter than five characters leaves zero bytes after it, and a longer one is cut.
  for (std::size_t i = 0; i < 5 && i < state.version.size(); ++i) {
    data[19 + i] = static_cast<std::uint8_t>(state.version[i]);
  }
  char digits[8];
  // A 16-bit address is at most 65535, so this gives exactly five digits and a terminating zero;
  // address 1 becomes 00001.
  std::snprintf(digits, sizeof digits, "%05u", unsigned{state.address});
  for (int i = 0; i < 5; ++i) data[29 + i] = static_cast<std::uint8_t>(digits[i]);
  return Plain(state, kCodeReaderInfo, kOk, data);
}

// An empty field still answers kOk, with a count of 0 and the record size as its single data byte.
std::vector<std::uint8_t> Inventory(const ReaderState& state) {
  std::vector<std::uint8_t> data = {kRecordBytes};
  for (const Tag& tag : state.tags) {
    std::vector<std::uint8_t> record = EpcOf(tag);
    record.push_back(tag.signal);
    // The record checksum covers the 12 EPC bytes but not the signal byte; 12 + 1 + 1 makes the 14
    // of kRecordBytes.
    record.push_back(FrameChecksum(record.data(), kEpcBytes));
    data.insert(data.end(), record.begin(), record.end());
  }
  return Reply(state, kCodeInventory, kOk, static_cast<std::uint8_t>(state.tags.size()), data);
}

// Byte range of `words` words from `word` in a bank, if the tag has them.
bool InBank(const Tag& tag, int bank, int word, int words) {
  // The bank is checked before it indexes the array. In a 32-byte bank, word 14 with 2 words ends
  // at byte 32 and passes; word 15 with 2 words needs 34 and is refused.
  if (bank < 0 || bank > 3 || words <= 0) return false;
  return (word + words) * 2 <= static_cast<int>(tag.banks[bank].size());
}

std::vector<std::uint8_t> MemoryRead(const ReaderState& state,
                                     const std::vector<std::uint8_t>& frame) {
  if (frame[kLengthPosition] != 3 || state.tags.empty()) return Plain(state, kCodeTagMemory, kFail);
  // Payload: bank, word address, word count.
  const int bank = frame[kPayloadPosition], word = frame[kPayloadPosition + 1],
            words = frame[kPayloadPosition + 2];
  if (!InBank(state.tags.front(), bank, word, words)) return Plain(state, kCodeTagMemory, kFail);
  const auto& bytes = state.tags.front().banks[bank];
  // The word count leads the data, so reading 2 words gives 1 + 4 = 5 data bytes.
  std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(words)};
  data.insert(data.end(), bytes.begin() + 2 * word, bytes.begin() + 2 * (word + words));
  return Plain(state, kCodeTagMemory, kOk, data);
}

std::vector<std::uint8_t> MemoryWrite(ReaderState& state, const std::vector<std::uint8_t>& frame) {
  if (frame[kLengthPosition] < 3 || state.tags.empty()) return Plain(state, kCodeTagMemory, kFail);
  const int bank = frame[kPayloadPosition], word = frame[kPayloadPosition + 1],
            words = frame[kMemoryWriteWordCountPosition];
  // The word count is carried twice (length byte - 3 and payload byte 8).
  if (words != frame[kLengthPosition] - 3 || !InBank(state.tags.front(), bank, word, words)) {
    return Plain(state, kCodeTagMemory, kFail);
  }
  auto& bytes = state.tags.front().banks[bank];
  const auto data = frame.begin() + kMemoryWriteWordCountPosition + 1;
  // The frame must hold two bytes per word here, although its length byte counts words: a length
  // byte of 5 means 2 words, so 4 bytes are copied.
  std::copy(data, data + 2 * words, bytes.begin() + 2 * word);
  // A write reaching past word 0 can change the PC word or the EPC, so the CRC is worked out again
  // and replaces any word 0 sent with it. A write of word 0 alone stays as sent.
  if (bank == kEpcBank && word + words > 1) StoreCrc(state.tags.front());
  return Plain(state, kCodeTagMemory, kOk);
}

}  // namespace

ParameterBlock DefaultParameters() {
  // clang-format off
  return {0x1E, 0x01, 0x6E, 0x54, 0x5D, 0x66, 0x6E, 0x77,  // bytes 0-7
          0x82, 0x02, 0x0A, 0x00, 0x06, 0x00, 0x1E, 0x0A,  // 8-15
          0x0F, 0x01, 0x10, 0x01, 0x01, 0x02, 0x00, 0x02,  // 16-23
          0x00,
          static_cast<std::uint8_t>(kPassword / 256),      // 25-26: the password
          static_cast<std::uint8_t>(kPassword % 256),
          0x20};
  // clang-format on
}

void ReaderState::SetTagCount(int n) {
  // The inventory reply counts its records in one byte.
  n = std::clamp(n, 0, 255);
  const int had = static_cast<int>(tags.size());
  // Shrinking drops tags from the end. Going from 3 tags to 1 and back to 3 builds tags 1 and 2
  // anew, without what was written to them.
  tags.resize(n);
  for (int i = had; i < n; ++i) {
    tags[i] = MakeTag(i);
    // A chosen value of unusable length is ignored by SetEpc and SetTid, leaving the contents from
    // MakeTag.
    if (i < static_cast<int>(chosenEpcs.size())) SetEpc(tags[i], chosenEpcs[i]);
    if (i < static_cast<int>(chosenTids.size())) SetTid(tags[i], chosenTids[i]);
  }
}

// Fixed positions are read before the length byte is checked, so the frame must reach them. Each
// reader on a bus gets its own call, so a broadcast can draw several replies, each carrying that
// reader's own address.
std::optional<std::vector<std::uint8_t>> AnswerCommand(ReaderState& state,
                                                       const std::vector<std::uint8_t>& frame) {
  const int target = LittleEndian16(frame[kAddressLowPosition], frame[kAddressHighPosition]);
  if (target != state.address && target != kBroadcastAddress) return std::nullopt;
  const std::uint8_t command = frame[kCodePosition];
  const std::uint8_t access = frame[kAccessPosition];
  const std::size_t length = frame[kLengthPosition];
  const bool tagPresent = !state.tags.empty();

  if (command == kCodeReaderInfo && access == kFetch) return Identification(state);
  if (command == kCodeParameters && access == kFetch) {
    return Plain(state, kCodeParameters, kOk, {state.parameters.begin(), state.parameters.end()});
  }
  if (command == kCodeParameters && access == kSet) {
    // The copy below takes a whole block, so a different length is refused before anything
    // changes.
    if (length != state.parameters.size()) return Plain(state, kCodeParameters, kFail);
    std::copy(frame.begin() + kParameterBlockPosition,
              frame.begin() + kParameterBlockPosition + kParameterBlockSize,
              state.parameters.begin());
    return Plain(state, kCodeParameters, kOk);
  }
  if (command == kCodeEpcRead && access == kFetch) {
    if (!tagPresent) return Plain(state, kCodeEpcRead, kFail);
    std::vector<std::uint8_t> data = {kEpcBytes};
    const auto epc = EpcOf(state.tags.front());
    data.insert(data.end(), epc.begin(), epc.end());
    return Plain(state, kCodeEpcRead, kOk, data);
  }
  if (command == kCodeTagMemory && access == kFetch) return MemoryRead(state, frame);
  if (command == kCodeTagMemory && access == kSet) return MemoryWrite(state, frame);
  if (command == kCodeInventory && access == kFetch) return Inventory(state);
  if (command == kCodeReaderInfo && access == kSet) {
    if (length != 2) return Plain(state, kCodeReaderInfo, kFail);
    // Built before the assignment below, because Reply takes the address from state.
    auto reply = Plain(state, kCodeReaderInfo, kOk);
    state.address = LittleEndian16(frame[kPayloadPosition], frame[kPayloadPosition + 1]);
    return reply;
  }
  if (command == kCodeEncrypt && access == kSet) {
    return Plain(state, kCodeEncrypt, tagPresent ? kOk : kFail);
  }
  // A known command code with an access byte not handled above also ends in silence, not in a
  // kFail reply.
  return std::nullopt;
}

}  // namespace sim
