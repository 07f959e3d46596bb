// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <vector>

#include "wire/command_frame.h"
#include "wire/trace_line.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the text form of traced frames: time stamp, direction and hex bytes, and the masking of
// the password. The helper fixes the time at 12.3456, so the tests vary only the bytes, the
// direction and whether secrets are revealed.
std::string Line(const Bytes& b, wire::TraceKind kind, bool reveal) {
  return wire::TraceLine(12.3456, kind, b.data(), static_cast<int>(b.size()), reveal);
}

TEST(TraceLine, StampDirectionAndBytes) {
  EXPECT_EQ(Line({0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2}, wire::TraceKind::Command, false),
            "    12.346 cmd 7C FF FF 82 32 00 D2");
  EXPECT_EQ(Line({0xCC, 0x01, 0x00, 0x30, 0x00, 0x00, 0x03}, wire::TraceKind::Reply, false),
            "    12.346 rep CC 01 00 30 00 00 03");
  EXPECT_EQ(wire::TraceNote(2012.5, "no reply within 2000 ms"),
            "  2012.500 --- no reply within 2000 ms");
}

TEST(TraceLine, PasswordOfParameterFramesIsMaskedUnlessRevealed) {
  Bytes block(28, 0x00);
  block[25] = 0x24;  // 9427 = 0x24D3
  block[26] = 0xD3;
  block[27] = 0x20;
  const CommandFrame write = BuildCommand(1, 0x81, 0x31, block.data(), 28);
  const Bytes frame(write.Bytes().begin(), write.Bytes().end());
  // The sixth byte, 0x1C, is the length 28 of the block appended next.
  Bytes reply = {0xCC, 0x01, 0x00, 0x81, 0x00, 0x1C};
  reply.insert(reply.end(), block.begin(), block.end());
  reply.push_back(0x00);
  for (const Bytes& b : {frame, reply}) {
    const auto kind = b[0] == 0x7C ? wire::TraceKind::Command : wire::TraceKind::Reply;
    const std::string masked = Line(b, kind, false);
    EXPECT_EQ(masked.find("24 D3"), std::string::npos) << masked;
    // Only the two password bytes turn into stars; their neighbours 00 and 20 stay readable.
    EXPECT_NE(masked.find("00 ** ** 20"), std::string::npos) << masked;
    EXPECT_NE(Line(b, kind, true).find("00 24 D3 20"), std::string::npos);
  }
  // The bytes alone, as the frame log and the virtual reader's log show them.
  EXPECT_EQ(Line(frame, wire::TraceKind::Command, false).substr(15), wire::MaskedHex(frame, false));
  EXPECT_EQ(wire::MaskedHex(Bytes{0x7C, 0x0A}, false), "7C 0A");
  EXPECT_EQ(wire::MaskedHex(Bytes{}, false), "");
  // The same bytes in any other frame are not secret.
  Bytes memory = frame;
  // Byte 3 holds the command, 0x81 until now, so masking has to depend on it and not on the byte
  // values.
  memory[3] = 0x12;
  EXPECT_NE(Line(memory, wire::TraceKind::Command, false).find("24 D3"), std::string::npos);
}

}  // namespace
