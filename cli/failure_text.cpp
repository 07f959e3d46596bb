// SPDX-License-Identifier: Apache-2.0
#include "cli/failure_text.h"

#include <cstdio>

#include "reader/reply_cause.h"
#include "wire/frame.h"

namespace cli {

namespace {

// Two digits and the terminator take three of the four chars; a byte of 10 gives "0A".
std::string HexByte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// Tells three cases apart: a reply that stopped partway, bytes that never formed a reply, and
// silence. The hint about the address appears only for silence, and only when an address was
// given.
std::string NoReplyText(const exchange::Result* last, const FailureSetting& s) {
  // last may be null, and a default MissingReply then stands in. Its kind must not be Unassembled,
  // because that branch dereferences last.
  const reader::MissingReply missing =
      last ? reader::MissingReplyOf(*last) : reader::MissingReply{};
  if (missing.kind == reader::MissingReply::Kind::Incomplete)
    return "incomplete reply (" + std::to_string(missing.arrived) + " of " +
           std::to_string(missing.announced) + " bytes)";
  if (missing.kind == reader::MissingReply::Kind::Unassembled) {
    std::string text = "bytes arrived but no valid reply:";
    // Caps the loop at the bytes that are kept, however many arrived; the ellipsis below then
    // shows that the list is cut.
    const int shown = std::min(last->arrived, exchange::Result::kFirstBytesKept);
    for (int i = 0; i < shown; ++i) text += " " + HexByte(last->firstArrived[i]);
    if (last->arrived > shown) text += " …";
    return text;
  }
  std::string text = "no reply within " + std::to_string(s.replyLimitMs) + " ms";
  if (s.address)
    text += " — is the reader at address " + std::to_string(*s.address) +
            "? `uhfctl identify` finds it";
  return text;
}

// Status 01 to a memory read or write: no tag, or words it does not have
// or will not give.
std::string MemoryRefusalText(const std::optional<reader::MemoryWords>& w) {
  std::string words = "the words";
  if (w) {
    // A bank without a names entry gives null, so the plain word "bank" is used instead.
    const auto* names = reader::NamesOf(static_cast<int>(w->bank));
    // With first 0 and count 16 the range ends at 0 + 16 - 1, giving "words 0–15 are"; a count of
    // 1 gives the singular form without a range.
    words = std::string(names ? names->keyword : "bank") +
            (w->count == 1 ? " word " + std::to_string(w->first) + " is"
                           : " words " + std::to_string(w->first) + "–" +
                                 std::to_string(w->first + w->count - 1) + " are");
  } else {
    words += " are";
  }
  return "reader status 01: no tag answered, or " + words + " outside the tag's memory or locked";
}

}  // namespace

std::string FailureText(reader::Failure failure, const exchange::Result* last,
                        const FailureSetting& setting) {
  using reader::Failure;
  switch (failure) {
    case Failure::NoReply: return NoReplyText(last, setting);
    case Failure::PortLost:
      // A server that refuses us says why before it closes.
      if (!setting.farewell.empty())
        return "the far end said \"" + setting.farewell + "\" and closed the line";
      break;
    case Failure::Refused: {
      // Without a reply there is no status byte to read, so this falls through to the general
      // failure name at the end.
      if (!last || !last->Replied()) break;
      if (reader::NoTagInField(last->reply)) {
        // The same status gets a different text after a memory read or write, where missing or
        // locked words are a possible cause besides an absent tag.
        if (last->reply.At(wire::kReplyCodePosition) == wire::kCodeTagMemory)
          return MemoryRefusalText(setting.memoryWords);
        return "no tag in the field (reader status 01)";
      }
      return "refused (reader status " + HexByte(last->reply.At(wire::kStatusPosition)) + ")";
    }
    case Failure::Incomplete:
      if (!last || !last->Replied()) break;
      return "incomplete reply (" + std::to_string(last->reply.size()) +
             " bytes, too short for what it should carry)";
    default: break;
  }
  return std::string(reader::FailureName(failure));
}

// Appends a bare "s" for any count but 1, zero included ("0 tags"), so singular must be a noun
// with a regular plural.
std::string Counted(long long n, const std::string& singular) {
  return std::to_string(n) + " " + singular + (n == 1 ? "" : "s");
}

}  // namespace cli
