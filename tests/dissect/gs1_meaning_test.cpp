// SPDX-License-Identifier: Apache-2.0
// The frame log's words for EPC and inventory replies carrying GS1 EPCs:
// the identity after the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dissect/frame_meaning.h"
#include "wire/checksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Must stay in step with kSgtinId below: the closing bytes 1A 85 are 6789, the last part of that
// identity.
const Bytes kSgtin = {0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40, 0x00, 0x00, 0x1A, 0x85};
constexpr const char* kSgtinId = "urn:epc:id:sgtin:0614141.812345.6789";

Bytes Framed(Bytes bytes) {
  bytes.push_back(FrameChecksum(bytes.data(), static_cast<int>(bytes.size())));
  return bytes;
}

// Both replies under test answer read commands, so the access byte is fixed at 0x32 and only the
// code varies.
dissect::FrameRow Reply(Bytes bytes, std::uint8_t code) {
  dissect::FrameRow row;
  row.kind = dissect::Kind::Reply;
  row.bytes = std::move(bytes);
  row.roundTrip = 45200us;
  row.answersCode = code;
  row.answersAccess = 0x32;
  return row;
}

TEST(Gs1FrameMeaning, EpcAndInventoryRepliesAddTheIdentity) {
  // The length 0x0D is 13: the 01 byte plus the 12 EPC bytes added next.
  Bytes epcReply = {0xCC, 0x00, 0x00, 0x10, 0x00, 0x0D, 0x01};
  epcReply.insert(epcReply.end(), kSgtin.begin(), kSgtin.end());
  EXPECT_EQ(dissect::FrameMeaning(Reply(Framed(epcReply), 0x10), false),
            "reply · ok · EPC 30 74 25 7B F7 19 4E 40 00 00 1A 85 · " + std::string(kSgtinId) +
                " · checksum ok · round trip 45.2 ms");

  // Two records of 14 bytes: the SGTIN and a blank tag's E2 (no identity).
  Bytes inventory = {0xCC, 0x00, 0x00, 0x11, 0x00, 0x02, 0x0E};
  // Each EPC is a copy, because the loop lengthens it to a full record: 12 + 1 + 1 = 14 bytes, the
  // 0x0E in the header.
  for (Bytes epc : {kSgtin, Bytes{0xE2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}) {
    epc.push_back(0xC8);
    // Covers the 12 EPC bytes only, not the C8 just added; otherwise the record would not count as
    // valid.
    epc.push_back(FrameChecksum(epc.data(), 12));
    inventory.insert(inventory.end(), epc.begin(), epc.end());
  }
  // Both records are valid but only one has an identity, so the text must say "2 valid" and still
  // list a single one.
  EXPECT_EQ(dissect::FrameMeaning(Reply(Framed(inventory), 0x11), false),
            "reply · ok · 2 records of 14 bytes · 2 valid · " + std::string(kSgtinId) +
                " · checksum ok · round trip 45.2 ms");
}

}  // namespace
