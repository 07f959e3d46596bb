// SPDX-License-Identifier: Apache-2.0
#include "dissect/frame_meaning.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "gs1/epc_decode.h"
#include "link/trace_writer.h"
#include "reader/address_security.h"
#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/parameter_fields.h"
#include "reader/parameters.h"
#include "reader/reply_cause.h"
#include "reader/tag_bank.h"
#include "reader/tag_memory.h"
#include "wire/checksum.h"
#include "wire/frame.h"
#include "wire/trace_line.h"

namespace dissect {
namespace {

// Turns exchange events into rows, and rows into short texts: time, direction, hex and a one-line
// meaning. FrameFollower remembers the last command's code and access and copies them to the rows
// that follow, because a reply is explained by the command it answers. FrameMeaning picks a
// function by the row's kind; for commands, replies and failures that function gathers parts,
// which Join links with this separator.
constexpr const char* kSeparator = " · ";
// The window's names for the work modes, in the order of the field's choices.
constexpr std::array<const char*, 3> kWorkModes = {"Command", "Timing read", "Trigger read"};
// The names are looked up by choice index, so a work mode added to the reader's list stops the
// build until it is named here. Only the count is compared; the order has to be kept by hand.
static_assert(kWorkModes.size() == std::size(reader::kWorkModes));

// Only the low byte is printed, 0x1234 giving "34". The address text in CommandMeaning relies on
// this.
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Decimals with a point whatever the user's locale.
std::string Fixed(double value, int decimals) {
  char text[48];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  // to_chars writes no terminating null, so the string's length comes from the end pointer.
  return std::string(text, end);
}

// Empty parts are left out without a doubled separator, so the helpers can return an empty string
// for "nothing to say": "reply", "ok", "" and "checksum ok" become "reply · ok · checksum ok".
std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += kSeparator;
    text += part;
  }
  return text;
}

// A position outside the frame reads as 0, which lets short frames be described without a check at
// each byte. A missing byte then looks like a real zero, so callers test Size where the difference
// matters.
std::uint8_t At(const FrameRow& row, int position) {
  return position >= 0 && position < static_cast<int>(row.bytes.size()) ? row.bytes[position] : 0;
}
int Size(const FrameRow& row) { return static_cast<int>(row.bytes.size()); }

// A bank without names is shown by its number.
std::string BankName(int bank) {
  const reader::BankNames* names = reader::NamesOf(bank);
  return "bank " + (names ? std::string(names->logName) : std::to_string(bank));
}

std::string Words(int n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

std::string BytesText(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += Hex2(byte);
  }
  return text;
}

// Shows at most count bytes, fewer when the frame ends sooner: with 10 bytes, first 7 and count 8,
// three are shown. The early return keeps the remaining length from going negative, and count
// itself must not be negative.
std::string DataText(const FrameRow& row, int first, int count) {
  if (first >= Size(row)) return {};
  return BytesText(
      std::span(row.bytes).subspan(static_cast<std::size_t>(first),
                                   static_cast<std::size_t>(std::min(count, Size(row) - first))));
}

// The checksum of a whole frame: the last byte against all before it.
std::string ChecksumVerdict(const FrameRow& row) {
  const int n = Size(row);
  // With fewer than two bytes there is nothing before the checksum to sum, and the empty verdict
  // drops out in Join.
  if (n < 2) return {};
  const std::uint8_t expected = FrameChecksum(row.bytes.data(), n - 1);
  if (row.bytes[n - 1] == expected) return "checksum ok";
  return "checksum bad (" + Hex2(row.bytes[n - 1]) + ", sum gives " + Hex2(expected) + ")";
}

// The parameter block at frame positions 6..33, in the fields the
// operator sets most.
std::string ParameterFields(const FrameRow& row, bool revealSecrets) {
  using reader::Param;
  // The copy below indexes the frame directly, so the whole block must be present first.
  if (Size(row) < wire::kParameterBlockPosition + wire::kParameterBlockSize)
    return "short block (" + std::to_string(Size(row)) + " bytes)";
  reader::ParameterBlock block{};
  for (int i = 0; i < wire::kParameterBlockSize; ++i)
    block[i] = row.bytes[wire::kParameterBlockPosition + i];
  const int workMode = reader::FieldValue(block, Param::WorkMode);
  // The index is negative for a value that is not among the choices; the raw value is then shown
  // after a question mark, such as "?7".
  const int workIndex = reader::ChoiceIndex(reader::Field(Param::WorkMode), workMode);
  std::vector<std::string> parts;
  parts.push_back(std::string("work mode ") +
                  (workIndex >= 0 ? kWorkModes[workIndex] : "?" + std::to_string(workMode)));
  parts.push_back("power " + std::to_string(reader::FieldValue(block, Param::Power)));
  // Any mode other than the fixed one is shown as hopping. The channel is stored from 0 and shown
  // from 1, so a stored 4 reads "fixed channel 5".
  parts.push_back(reader::FieldValue(block, Param::FrequencyMode) != reader::kFrequencyFixed
                      ? "hopping"
                      : "fixed channel " +
                            std::to_string(reader::FieldValue(block, Param::FixedChannel) + 1));
  parts.push_back(std::string("buzzer ") +
                  (reader::FieldValue(block, Param::Buzzer) ? "on" : "off"));
  parts.push_back(std::string("encryption ") +
                  (reader::FieldValue(block, Param::Encryption) ? "on" : "off"));
  // The mask has the same length for every password, so not even the number of digits shows.
  parts.push_back("password " + (revealSecrets
                                     ? std::to_string(reader::FieldValue(block, Param::Password))
                                     : std::string("****")));
  return Join(parts);
}

// Code and access together select the meaning: the reader info code is "identify" with a fetch and
// "set address" with a set. A pair not listed is shown as raw hex, and the checksum verdict closes
// the line in each case.
std::string CommandMeaning(const FrameRow& row, bool revealSecrets) {
  if (At(row, 0) != wire::kCommandHeader || Size(row) < wire::kCommandOverhead)
    return Join({"not a command frame", ChecksumVerdict(row)});
  const std::uint8_t code = At(row, wire::kCodePosition);
  const std::uint8_t access = At(row, wire::kAccessPosition);
  const bool fetch = access == wire::kAccessFetch;
  const bool set = access == wire::kAccessSet;
  std::string what;
  std::vector<std::string> fields;
  if (code == wire::kCodeReaderInfo && fetch) {
    what = "identify";
    if (At(row, 1) == 0xFF && At(row, 2) == 0xFF) fields.push_back("broadcast");
  } else if (code == wire::kCodeReaderInfo && set) {
    what = "set address";
    const std::uint16_t address = reader::NewAddressIn(row.bytes).value_or(0);
    // The high byte comes first, then the low one: address 0x0102 reads "0102".
    fields.push_back("new address " + Hex2(address >> 8) + Hex2(address));
  } else if (code == wire::kCodeParameters && fetch) {
    what = "parameters read";
  } else if (code == wire::kCodeParameters && set) {
    what = "parameters write";
    fields.push_back(ParameterFields(row, revealSecrets));
  } else if (code == wire::kCodeEpcRead && fetch) {
    what = "EPC read";
  } else if (code == wire::kCodeInventory && fetch) {
    what = "inventory";
  } else if (code == wire::kCodeTagMemory && (fetch || set)) {
    what = fetch ? "memory read" : "memory write";
    // If the command cannot be decoded, a default MemoryCommand supplies the bank, word and count
    // shown.
    const reader::MemoryCommand command =
        reader::ReadMemoryCommand(row.bytes).value_or(reader::MemoryCommand{});
    fields = {BankName(command.bank), "word " + std::to_string(command.word), Words(command.words)};
    if (set) fields.push_back("data " + BytesText(command.data));
  } else if (code == wire::kCodeEncrypt && set) {
    what = "card encrypt";
  } else {
    what = "command " + Hex2(code) + " access " + Hex2(access);
  }
  std::vector<std::string> parts{what};
  parts.insert(parts.end(), fields.begin(), fields.end());
  parts.push_back(ChecksumVerdict(row));
  return Join(parts);
}

// The GS1 identities among EPCs, joined; empty when none is a GS1
// encoding (the raw form would only repeat the bytes).
std::string Identities(const std::vector<std::vector<std::uint8_t>>& epcs) {
  std::string text;
  for (const auto& epc : epcs) {
    const gs1::Epc decoded = gs1::DecodeEpc(epc);
    if (decoded.decoded()) text += (text.empty() ? "" : ", ") + decoded.uri;
  }
  return text;
}

// What the reply carries, by the command it answers.
std::string ReplyContents(const FrameRow& row, bool revealSecrets) {
  const bool ok = At(row, wire::kStatusPosition) == wire::kStatusOk;
  // The code of the followed command wins over the one in the reply; the reply's own is used only
  // when no command was seen and answersCode is 0.
  const std::uint8_t code = row.answersCode ? row.answersCode : At(row, wire::kReplyCodePosition);
  // With no command seen, the access is 0 and the reply is taken as answering a fetch, except for
  // reader info.
  const bool fetch = row.answersAccess == wire::kAccessFetch ||
                     (row.answersAccess == 0 && code != wire::kCodeReaderInfo);
  const int length = At(row, wire::kReplyLengthPosition);
  if (code == wire::kCodeInventory) {
    if (!ok) return {};
    // In an inventory reply the length byte is read as the number of records. It is shown beside
    // the count that decoded, so "3 records of 14 bytes · 2 valid" tells that one was lost.
    const int records = length;
    const int recordLength = At(row, wire::kInventoryRecordLengthPosition);
    const auto valid = DecodeInventory(row.bytes);
    std::vector<std::vector<std::uint8_t>> epcs;
    // Empty records count as valid above but have no EPC to decode.
    for (const auto& record : valid)
      if (!record.bytes.empty()) epcs.emplace_back(record.Epc().begin(), record.Epc().end());
    std::vector<std::string> parts = {std::to_string(records) +
                                          (records == 1 ? " record" : " records") + " of " +
                                          std::to_string(recordLength) + " bytes",
                                      std::to_string(valid.size()) + " valid"};
    if (const std::string ids = Identities(epcs); !ids.empty()) parts.push_back(ids);
    return Join(parts);
  }
  // This stands before the status test, so an identify reply is decoded whatever its status says.
  // The reply to a set address falls through to the next test and adds nothing.
  if (code == wire::kCodeReaderInfo && row.answersAccess != wire::kAccessSet) {
    const reader::ReaderIdentity id = reader::DecodeIdentity(row.bytes);
    return Join({"version " + (id.version.empty() ? std::string("(none)") : id.version),
                 "address " + std::to_string(id.address)});
  }
  if (!ok || !fetch) return {};
  if (code == wire::kCodeParameters) return ParameterFields(row, revealSecrets);
  if (code == wire::kCodeEpcRead || code == wire::kCodeTagMemory) {
    // The length byte counts the data and the byte before them.
    const int dataBytes = std::max(0, length - 1);
    const int from =
        code == wire::kCodeEpcRead ? reader::kEpcFirstPosition : reader::kMemoryFirstPosition;
    const std::string data = DataText(row, from, dataBytes);
    std::string text =
        (code == wire::kCodeEpcRead ? "EPC " : "data ") + (data.empty() ? "(none)" : data);
    if (code == wire::kCodeEpcRead) {
      const int to = std::min(Size(row), from + dataBytes);
      // A frame that ends at or before the data's first position would give an empty or reversed
      // range, so no identity is looked for.
      if (to > from) {
        const std::string id = Identities({{row.bytes.begin() + from, row.bytes.begin() + to}});
        if (!id.empty()) text += kSeparator + id;
      }
    }
    return text;
  }
  return {};
}

std::string RoundTrip(std::chrono::microseconds roundTrip) {
  // Dividing by a floating-point 1000 keeps the fraction: 12345 microseconds read "12.3 ms".
  return "round trip " + Fixed(roundTrip.count() / 1000.0, 1) + " ms";
}

std::string ReplyMeaning(const FrameRow& row, bool revealSecrets) {
  if (At(row, 0) != wire::kReplyHeader || Size(row) < 7)
    return Join({"not a reply frame", RoundTrip(row.roundTrip)});
  const std::uint8_t status = At(row, wire::kStatusPosition);
  const std::string statusText =
      status == wire::kStatusOk ? "ok" : "failed (status " + Hex2(status) + ")";
  const std::uint8_t code = At(row, wire::kReplyCodePosition);
  std::string to = "reply";
  // A code other than the command's is pointed out here, while ReplyContents still decodes by the
  // command's code. With no command seen there is nothing to compare.
  if (row.answersCode && code != row.answersCode) to += " (code " + Hex2(code) + ")";
  return Join({to, statusText, ReplyContents(row, revealSecrets), ChecksumVerdict(row),
               RoundTrip(row.roundTrip)});
}

// The time limit or the lost line, then what came meanwhile in uhfctl's
// words: a reply that stopped short of its announced size, the start of
// one whose size had not arrived, or bytes that made no reply.
std::string FailureMeaning(const FrameRow& row) {
  std::vector<std::string> parts{exchange::FailureText(row.outcome, row.limitMs)};
  // A row without the count (written by hand) has at least its reply's bytes.
  const bool counted = !row.firstArrived.empty();
  // The count and the first bytes must come from the same source, so both are taken from the
  // line's record or both from the reply.
  const reader::MissingReply missing =
      reader::MissingReplyOf(counted ? row.arrived : Size(row),
                             counted ? std::span(row.firstArrived) : std::span(row.bytes));
  if (missing.kind == reader::MissingReply::Kind::Incomplete) {
    parts.push_back("incomplete reply (" + std::to_string(missing.arrived) + " of " +
                    std::to_string(missing.announced) + " bytes)");
  } else if (!row.bytes.empty()) {
    // Reached when reply bytes exist but no announced size is known to compare them with, so only
    // the number received is given.
    parts.push_back("incomplete reply of " + std::to_string(Size(row)) + " bytes");
  } else if (missing.kind == reader::MissingReply::Kind::Unassembled) {
    std::string text = "bytes arrived but no valid reply:";
    for (const std::uint8_t b : row.firstArrived) text += ' ' + Hex2(b);
    // The dots mark that more bytes arrived than were kept.
    if (missing.arrived > static_cast<int>(row.firstArrived.size())) text += " …";
    parts.push_back(text);
  }
  return Join(parts);
}

}  // namespace

// Has to see a command before Row is called for its reply, as Row does not call it. Other kinds
// and commands too short to hold an access byte leave the remembered pair unchanged.
void FrameFollower::Follow(const exchange::TapEvent& e) {
  if (e.kind != Kind::Command || e.bytes.size() <= wire::kAccessPosition) return;
  lastCode_ = e.bytes[wire::kCodePosition];
  lastAccess_ = e.bytes[wire::kAccessPosition];
}

FrameRow FrameFollower::Row(const exchange::TapEvent& e, double ms) const {
  FrameRow row;
  row.kind = e.kind;
  row.ms = ms;
  // The bytes are copied, here and for firstArrived, so the row can outlive the event.
  row.bytes.assign(e.bytes.begin(), e.bytes.end());
  row.outcome = e.outcome;
  row.roundTrip = e.roundTrip;
  row.strayReplies = e.strayReplies;
  row.lineErrors = e.lineErrors;
  row.limitMs = e.limitMs;
  row.arrived = e.arrived;
  row.firstArrived.assign(e.firstArrived.begin(), e.firstArrived.end());
  // A command answers nothing, so its row keeps the defaults.
  if (e.kind != Kind::Command) {
    row.answersCode = lastCode_;
    row.answersAccess = lastAccess_;
  }
  return row;
}

std::string TimeText(const FrameRow& row) { return Fixed(row.ms, 3); }

std::string DirectionText(const FrameRow& row) {
  switch (row.kind) {
    case Kind::Command: return "cmd";
    case Kind::Reply: return "rep";
    // A failure that still brought reply bytes is shown as a reply, since there is something to
    // print in that direction.
    case Kind::Failure: return row.bytes.empty() ? "---" : "rep";
    case Kind::Stray:
    case Kind::LineError: return "---";
  }
  // Reached only for a value outside the enumeration. Having no default case lets compiler
  // warnings point out a kind added later.
  return "---";
}

std::string HexText(const FrameRow& row, bool revealSecrets) {
  return wire::MaskedHex(row.bytes, revealSecrets);
}

std::string FrameMeaning(const FrameRow& row, bool revealSecrets) {
  switch (row.kind) {
    case Kind::Command: return CommandMeaning(row, revealSecrets);
    case Kind::Reply: return ReplyMeaning(row, revealSecrets);
    case Kind::Failure: return FailureMeaning(row);
    case Kind::Stray: return exchange::StrayText(row.strayReplies);
    case Kind::LineError: return exchange::LineErrorText(row.lineErrors);
  }
  return {};
}

// Rebuilds an event from the row, so that a stored row gets its wording from the exchange's own
// trace function. The event is used only during this call, while the row is alive.
std::string TraceText(const FrameRow& row, bool revealSecrets) {
  exchange::TapEvent event;
  event.kind = row.kind;
  event.bytes = row.bytes;
  event.outcome = row.outcome;
  event.roundTrip = row.roundTrip;
  event.strayReplies = row.strayReplies;
  event.lineErrors = row.lineErrors;
  event.limitMs = row.limitMs;
  return exchange::TraceText(event, row.ms, revealSecrets);
}

}  // namespace dissect
