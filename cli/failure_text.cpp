#include "cli/failure_text.h"

#include <cstdio>

#include "wire/frame.h"

namespace cli {

namespace {

std::string HexByte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// The size a reply that begins with these bytes announces, once its
// length bytes have arrived; 0 before.
int AnnouncedSize(const exchange::Result& r) {
  const auto& b = r.firstArrived;
  if (b[0] != wire::kReplyHeader) return 0;
  if (b[wire::kReplyCodePosition] == wire::kCodeInventory) {
    if (r.arrived <= wire::kInventoryRecordLengthPosition) return 0;
    return wire::InventoryReplySize(b[wire::kInventoryCountPosition],
                                    b[wire::kInventoryRecordLengthPosition]);
  }
  if (r.arrived <= wire::kReplyLengthPosition) return 0;
  return wire::PlainReplySize(b[wire::kReplyLengthPosition]);
}

std::string NoReplyText(const exchange::Result* last, const FailureSetting& s) {
  if (last && last->arrived > 0) {
    const int size = AnnouncedSize(*last);
    if (size > last->arrived)
      return "incomplete reply (" + std::to_string(last->arrived) + " of " + std::to_string(size) +
             " bytes)";
    std::string text = "bytes arrived but no valid reply:";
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

}  // namespace

std::string FailureText(reader::Failure failure, const exchange::Result* last,
                        const FailureSetting& setting) {
  using reader::Failure;
  switch (failure) {
    case Failure::NoReply: return NoReplyText(last, setting);
    case Failure::Refused: {
      if (!last || !last->Replied()) break;
      const std::uint8_t status = last->reply.At(wire::kStatusPosition);
      const std::uint8_t code = last->reply.At(wire::kReplyCodePosition);
      const bool tagOperation = code == wire::kCodeEpcRead || code == wire::kCodeInventory ||
                                code == wire::kCodeTagMemory;
      // A tag operation fails with status 01 when no tag answers.
      if (tagOperation && status == wire::kStatusFailed)
        return "no tag in the field (reader status 01)";
      return "refused (reader status " + HexByte(status) + ")";
    }
    case Failure::Incomplete:
      if (!last || !last->Replied()) break;
      return "incomplete reply (" + std::to_string(last->reply.size()) +
             " bytes, too short for what it should carry)";
    default: break;
  }
  return std::string(reader::FailureName(failure));
}

std::string Counted(long long n, const std::string& singular) {
  return std::to_string(n) + " " + singular + (n == 1 ? "" : "s");
}

}  // namespace cli
