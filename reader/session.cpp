// SPDX-License-Identifier: Apache-2.0
#include "reader/session.h"

#include <algorithm>

#include "reader/address_security.h"
#include "reader/tag_memory.h"
#include "wire/frame.h"

namespace reader {
namespace {

// The last position a parameter reply must reach. With the block at 6 and 28 bytes long this is
// 32, block byte 26; the final byte at 33 is not required.
constexpr int kParameterLastPosition =
    wire::kParameterBlockPosition + wire::kParameterBlockSize - 2;

// The value keeps its default, so callers must look at failure before using it. The exchange goes
// along so that the cause can still be told.
template <typename T>
Outcome<T> Failed(Failure failure, const exchange::Result& r) {
  Outcome<T> o;
  o.failure = failure;
  o.exchange = r;
  return o;
}

}  // namespace

Outcome<ReaderIdentity> IdentityFrom(const exchange::Result& r) {
  // Any reply identifies, whatever its status or length (positions it did
  // not reach read as 0, so a short reply gives address 0).
  const Failure f = FailureOf(r, {.status = false});
  // With the status left out of the rule, a reply that reports failure still gives an identity.
  if (f != Failure::None) return Failed<ReaderIdentity>(f, r);
  return {Failure::None, DecodeIdentity(r.reply), r};
}

Outcome<ParameterBlock> ParametersFrom(const exchange::Result& r) {
  // The window shows block bytes 0..26 (positions 6..32).
  const Failure f = FailureOf(r, {.status = true, .lastPosition = kParameterLastPosition});
  if (f != Failure::None) return Failed<ParameterBlock>(f, r);
  ParameterBlock block{};
  // Copies the full block, one byte more than the length rule demands. If the reply stops at
  // position 32, the last block byte reads as 0.
  for (int i = 0; i < wire::kParameterBlockSize; ++i)
    block[i] = r.reply.At(wire::kParameterBlockPosition + i);
  return {Failure::None, block, r};
}

// Judges by the status alone and sets no last position, since these replies carry nothing to
// decode.
Outcome<Nothing> AcceptedFrom(const exchange::Result& r) {
  return {FailureOf(r, {.status = true}), {}, r};
}

Outcome<std::vector<std::uint8_t>> EpcFrom(const exchange::Result& r) {
  // The rule asks for the position of the twelfth EPC byte, so the slice below is wholly covered
  // by the reply.
  const Failure f =
      FailureOf(r, {.status = true, .lastPosition = kEpcFirstPosition + kEpcByteCount - 1});
  if (f != Failure::None) return Failed<std::vector<std::uint8_t>>(f, r);
  return {Failure::None, r.reply.Slice(kEpcFirstPosition, kEpcByteCount), r};
}

Outcome<std::vector<std::uint8_t>> MemoryFrom(const exchange::Result& r, int lengthBytes) {
  // A negative length is treated as 0. Then last falls one before the first data position, and a
  // good reply yields an empty vector.
  if (lengthBytes < 0) lengthBytes = 0;
  const int last = kMemoryFirstPosition + lengthBytes - 1;
  // Status and announced length are judged first, so a refusal by the reader is reported as such
  // and not as Incomplete.
  const Failure f = FailureOf(r, {.status = true, .lastPosition = last});
  if (f != Failure::None) return Failed<std::vector<std::uint8_t>>(f, r);
  // No reply reaches past the receive buffer.
  if (last >= wire::kRxBufferSize) return Failed<std::vector<std::uint8_t>>(Failure::Incomplete, r);
  return {Failure::None, r.reply.Slice(kMemoryFirstPosition, lengthBytes), r};
}

// A count of 0 with a good status is a success with an empty list. A count above 0 must be backed
// by the bytes actually held.
Outcome<std::vector<TagRecord>> InventoryFrom(const exchange::Result& r) {
  const Failure f = FailureOf(r, {.status = true});
  if (f != Failure::None) return Failed<std::vector<TagRecord>>(f, r);
  // Records announced but not held (too few bytes, or records too short to
  // be one) are reads lost, not an empty field.
  const int records = r.reply.At(wire::kInventoryCountPosition);
  const int recordLength = r.reply.At(wire::kInventoryRecordLengthPosition);
  // A record shorter than 2 bytes cannot be one, and that test comes before the size is worked
  // out. A reply that holds only part of its records fails as a whole; the records that did arrive
  // are not returned.
  if (records > 0 &&
      (recordLength < 2 || r.reply.size() < wire::InventoryReplySize(records, recordLength)))
    return Failed<std::vector<TagRecord>>(Failure::Incomplete, r);
  return {Failure::None, DecodeInventory(r.reply), r};
}

// The one request built without address_, so it can be sent before the reader's address is known.
Outcome<ReaderIdentity> Session::Identify() {
  return IdentityFrom(link_.Exchange(BuildIdentify()));
}

Outcome<ParameterBlock> Session::ReadParameters() {
  return ParametersFrom(link_.Exchange(BuildParameterRead(address_)));
}

Outcome<Nothing> Session::WriteParameters(const ParameterBlock& block) {
  return AcceptedFrom(link_.Exchange(BuildParameterWrite(address_, block)));
}

Outcome<std::vector<std::uint8_t>> Session::ReadEpc() {
  return EpcFrom(link_.Exchange(BuildEpcRead(address_)));
}

Outcome<std::vector<std::uint8_t>> Session::ReadMemory(Bank bank, int wordAddress, int words) {
  // The request counts 16-bit words and the decoder bytes, hence the factor 2: 6 words ask for 12
  // bytes.
  auto outcome = MemoryFrom(
      link_.Exchange(BuildMemoryReadWords(address_, bank, wordAddress, words)), 2 * words);
  // Set after decoding, on failure as well as success, so a message can name the words that were
  // asked for.
  outcome.memoryWords = MemoryWords{bank, wordAddress, words};
  return outcome;
}

Outcome<Nothing> Session::WriteMemory(Bank bank, int wordAddress,
                                      const std::vector<std::uint8_t>& data) {
  auto outcome =
      AcceptedFrom(link_.Exchange(BuildMemoryWriteWords(address_, bank, wordAddress, data)));
  // The data size is capped at kMaxWriteBytes before it is turned into words, so the outcome does
  // not report more than one write can hold.
  outcome.memoryWords = MemoryWords{
      bank, wordAddress, WordCount(std::min(static_cast<int>(data.size()), kMaxWriteBytes))};
  return outcome;
}

Outcome<std::vector<TagRecord>> Session::Inventory() {
  return InventoryFrom(link_.Exchange(BuildInventory(address_)));
}

// Success leaves address_ as it is. To go on talking to the reader at its new address, the caller
// must call SetAddress.
Outcome<Nothing> Session::SetBusAddress(std::uint16_t newAddress) {
  return AcceptedFrom(link_.Exchange(BuildSetAddressTo(address_, newAddress)));
}

Outcome<Nothing> Session::Encrypt() { return AcceptedFrom(link_.Exchange(BuildEncrypt(address_))); }

}  // namespace reader
