// SPDX-License-Identifier: Apache-2.0
// The frame log's decoder: exact frames in, the log's texts out.
#include "dissect/frame_meaning.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dissect/meaning_trace.h"
#include "link/trace_writer.h"
#include "port/port.h"
#include "wire/checksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dissect::FrameRow;
using dissect::Kind;
using namespace std::chrono_literals;

// The bytes with their checksum appended.
Bytes Framed(Bytes bytes) {
  // The checksum covers everything before it and goes last. For 7C 01 00 81 32 00 the sum is 130
  // hex, so D0 brings its low byte to zero.
  bytes.push_back(FrameChecksum(bytes.data(), static_cast<int>(bytes.size())));
  return bytes;
}

// Leaves kind at its default, which the decoder has to take as a command. The bytes must already
// end in a checksum, good or deliberately bad.
FrameRow Command(Bytes bytes) {
  FrameRow row;
  row.bytes = std::move(bytes);
  return row;
}

// A reply is decoded by the command it answers, so the row carries that command's code and access
// byte. The default 0x32 suits the read commands; replies to 0x31 commands pass it explicitly. The
// fixed 45200 µs is what the expected texts show as "45.2 ms".
FrameRow Reply(Bytes bytes, std::uint8_t code, std::uint8_t access = 0x32) {
  FrameRow row;
  row.kind = Kind::Reply;
  row.bytes = std::move(bytes);
  row.roundTrip = 45200us;
  row.answersCode = code;
  row.answersAccess = access;
  return row;
}

// A 28-byte parameter block: power 30, Command mode, fixed channel 1,
// buzzer on, encryption off, password 9427 (24 D3).
Bytes Block() {
  // 28 is the 0x1C that the callers put in the length byte ahead of this block; changing one means
  // changing the other.
  Bytes block(28, 0);
  block[0] = 30;
  block[9] = 1;  // work mode: list item + 1
  block[20] = 1;
  // The password is stored high byte first: 0x24 * 256 + 0xD3 = 9216 + 211 = 9427.
  block[25] = 0x24;
  block[26] = 0xD3;
  return block;
}

// Takes a by value, so it can be extended and returned while the caller's bytes stay as they were.
// Calls nest to join header, body and records before Framed adds the checksum.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 41-byte identification reply: version "V1.02" at 25, address "00007" at 35.
Bytes IdentityReply() {
  // Forty bytes here, and Framed adds the forty-first. The length byte 34 fits that: 6 bytes of
  // header, 34 of data, 1 of checksum.
  Bytes r(40, 0);
  r[0] = 0xCC;
  r[3] = 0x82;
  r[5] = 34;
  const std::string version = "V1.02", address = "00007";
  // The version fills bytes 25 to 29 and the address bytes 35 to 39, right up to the checksum.
  // Both are ASCII text; the decoder is expected to drop the address's leading zeros and print 7.
  for (int i = 0; i < 5; ++i) r[25 + i] = static_cast<std::uint8_t>(version[i]);
  for (int i = 0; i < 5; ++i) r[35 + i] = static_cast<std::uint8_t>(address[i]);
  return Framed(r);
}

// Two records of five bytes: the first passes its own checksum, the second not.
Bytes InventoryReply() {
  // A record's last byte is a checksum over the bytes before the 0x40, which itself is left out.
  // E2 00 11 sums to F3, giving 0D.
  const Bytes good = {0xE2, 0x00, 0x11, 0x40, FrameChecksum(Bytes{0xE2, 0x00, 0x11}.data(), 3)};
  // E2 00 22 sums to 104 hex and would need FC, so the 00 at the end makes this record count as
  // invalid.
  const Bytes bad = {0xE2, 0x00, 0x22, 0x40, 0x00};
  // Here 02 is the number of records and 05 the size of each, not a data length as in the other
  // replies. The frame checksum is still correct, so only the record check can fail.
  return Framed(Concat(Concat({0xCC, 0x00, 0x00, 0x11, 0x00, 0x02, 0x05}, good), bad));
}

// Each row pairs one exact frame with its complete text, so a change to the wording, the order of
// the parts or the separators shows up here. Passwords are expected as asterisks because the loop
// decodes with reveal off.
TEST(FrameMeaning, CommandsAndReplies) {
  const Bytes epc = {0xE2, 0x00, 0x30, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01};
  const struct {
    const char* name;
    FrameRow row;
    std::string meaning;
  } cases[] = {
      {"identify", Command({0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2}),
       "identify · broadcast · checksum ok"},
      {"parameter read", Command({0x7C, 0x01, 0x00, 0x81, 0x32, 0x00, 0xD0}),
       "parameters read · checksum ok"},
      {"parameter write", Command(Framed(Concat({0x7C, 0x01, 0x00, 0x81, 0x31, 0x1C}, Block()))),
       "parameters write · work mode Command · power 30 · fixed channel 1 · buzzer on · "
       "encryption off · password **** · checksum ok"},
      {"EPC read", Command({0x7C, 0x01, 0x00, 0x10, 0x32, 0x00, 0x41}), "EPC read · checksum ok"},
      {"memory read", Command(Framed({0x7C, 0x01, 0x00, 0x12, 0x32, 0x03, 0x02, 0x00, 0x04})),
       "memory read · bank TID · word 0 · 4 words · checksum ok"},
      {"memory write",
       Command(
           Framed({0x7C, 0x01, 0x00, 0x12, 0x31, 0x05, 0x03, 0x04, 0x02, 0xAA, 0xBB, 0xCC, 0xDD})),
       "memory write · bank User · word 4 · 2 words · data AA BB CC DD · checksum ok"},
      {"inventory", Command({0x7C, 0x01, 0x00, 0x11, 0x32, 0x00, 0x40}), "inventory · checksum ok"},
      {"set address", Command(Framed({0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0x34, 0x12})),
       "set address · new address 1234 · checksum ok"},
      {"encrypt", Command(Framed({0x7C, 0x01, 0x00, 0x30, 0x31, 0x00})),
       "card encrypt · checksum ok"},
      {"unknown command", Command(Framed({0x7C, 0x01, 0x00, 0x55, 0x32, 0x00})),
       "command 55 access 32 · checksum ok"},
      {"command with a bad checksum", Command({0x7C, 0x01, 0x00, 0x81, 0x32, 0x00, 0xD1}),
       "parameters read · checksum bad (D1, sum gives D0)"},

      {"identity reply", Reply(IdentityReply(), 0x82),
       "reply · ok · version V1.02 · address 7 · checksum ok · round trip 45.2 ms"},
      {"parameter reply",
       Reply(Framed(Concat({0xCC, 0x01, 0x00, 0x81, 0x00, 0x1C}, Block())), 0x81),
       "reply · ok · work mode Command · power 30 · fixed channel 1 · buzzer on · "
       "encryption off · password **** · checksum ok · round trip 45.2 ms"},
      {"EPC reply", Reply(Framed(Concat({0xCC, 0x00, 0x00, 0x10, 0x00, 0x0D, 0x01}, epc)), 0x10),
       "reply · ok · EPC E2 00 30 12 34 56 78 9A BC DE F0 01 · checksum ok · round trip 45.2 ms"},
      {"memory reply",
       Reply(Framed({0xCC, 0x00, 0x00, 0x12, 0x00, 0x05, 0x02, 0x11, 0x22, 0x33, 0x44}), 0x12),
       "reply · ok · data 11 22 33 44 · checksum ok · round trip 45.2 ms"},
      {"refusal", Reply(Framed({0xCC, 0x00, 0x00, 0x12, 0x01, 0x00}), 0x12),
       "reply · failed (status 01) · checksum ok · round trip 45.2 ms"},
      {"inventory reply", Reply(InventoryReply(), 0x11),
       "reply · ok · 2 records of 5 bytes · 1 valid · checksum ok · round trip 45.2 ms"},
      {"set address reply", Reply(Framed({0xCC, 0x00, 0x00, 0x82, 0x00, 0x00}), 0x82, 0x31),
       "reply · ok · checksum ok · round trip 45.2 ms"},
      {"reply with a bad checksum", Reply({0xCC, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00}, 0x30, 0x31),
       "reply · ok · checksum bad (00, sum gives 04) · round trip 45.2 ms"},
  };
  for (const auto& c : cases) {
    // All rows share one expectation, so without the name a failure would not tell which frame it
    // came from.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dissect::FrameMeaning(c.row, false), c.meaning);
  }
}

TEST(FrameMeaning, TimeoutsStraysAndFailures) {
  FrameRow noReply;
  noReply.kind = Kind::Failure;
  noReply.outcome = exchange::Outcome::NoReply;
  noReply.limitMs = 2000;
  EXPECT_EQ(dissect::FrameMeaning(noReply, false), "no reply within 2000 ms");
  EXPECT_EQ(dissect::DirectionText(noReply), "---");

  // Starts as a copy of noReply, so only the bytes differ. They alone must add the "incomplete
  // reply" part.
  FrameRow partial = noReply;
  partial.bytes = {0xCC, 0x00, 0x00};
  EXPECT_EQ(dissect::FrameMeaning(partial, false),
            "no reply within 2000 ms · incomplete reply of 3 bytes");
  EXPECT_EQ(dissect::HexText(partial, false), "CC 00 00");

  // The copy still holds limitMs = 2000, yet the text must not mention it: the outcome decides
  // which fields count.
  FrameRow lost = noReply;
  lost.outcome = exchange::Outcome::PortLost;
  EXPECT_EQ(dissect::FrameMeaning(lost, false), "port lost");

  // A stray row carries only a count. With no bytes set, its hex column has to be empty.
  FrameRow stray;
  stray.kind = Kind::Stray;
  stray.strayReplies = 2;
  EXPECT_EQ(dissect::FrameMeaning(stray, false), "2 reply(ies) to another command dropped");
  EXPECT_EQ(dissect::HexText(stray, false), "");

  FrameRow noisy;
  noisy.kind = Kind::LineError;
  // The line errors are bit flags, so one row can hold several, and the text must list each one
  // that is set.
  noisy.lineErrors = port::kOverrun | port::kFraming;
  EXPECT_EQ(dissect::FrameMeaning(noisy, false), "line errors: overrun, framing");
  EXPECT_EQ(dissect::DirectionText(noisy), "---");
}

TEST(FrameMeaning, PasswordShownOnlyWhenRevealed) {
  const FrameRow write = Command(Framed(Concat({0x7C, 0x01, 0x00, 0x81, 0x31, 0x1C}, Block())));
  const std::string masked = dissect::HexText(write, false);
  const std::string shown = dissect::HexText(write, true);
  // The zeros are block bytes 24 and 27, on either side of the password at 25 and 26. Finding them
  // next to the asterisks shows that exactly two bytes are masked.
  EXPECT_NE(masked.find("00 ** ** 00"), std::string::npos) << masked;
  EXPECT_EQ(masked.find("24 D3"), std::string::npos) << masked;
  EXPECT_NE(shown.find("00 24 D3 00"), std::string::npos) << shown;
  // The password can leak as hex or as the decimal number in the meaning, so both texts are
  // checked with reveal on and off.
  EXPECT_NE(dissect::FrameMeaning(write, true).find("password 9427"), std::string::npos);
  EXPECT_EQ(dissect::FrameMeaning(write, false).find("9427"), std::string::npos);
}

// The saved log is the shared trace format: the same events through the
// command-line tool's trace writer give the same lines after the stamp.
TEST(FrameMeaning, TraceTextMatchesTheTraceWriter) {
  const Bytes command = Framed(Concat({0x7C, 0x01, 0x00, 0x81, 0x31, 0x1C}, Block()));
  const Bytes partial = {0xCC, 0x01};
  exchange::TapEvent events[3];
  events[0].bytes = command;
  events[1].kind = Kind::Stray;
  events[1].strayReplies = 1;
  events[2].kind = Kind::Failure;
  events[2].outcome = exchange::Outcome::NoReply;
  events[2].limitMs = 2000;
  events[2].bytes = partial;

  std::ostringstream written;
  exchange::TraceWriter writer(written);
  std::string ours;
  for (auto& e : events) {
    e.at = exchange::Clock::now();
    writer.OnFrame(e);
    FrameRow row;
    row.kind = e.kind;
    // A fixed time makes our stamp predictable for the check below. The writer stamps its lines by
    // its own clock, which is why the two texts are compared without stamps.
    row.ms = 1234.5;
    row.bytes.assign(e.bytes.begin(), e.bytes.end());
    row.outcome = e.outcome;
    row.strayReplies = e.strayReplies;
    row.limitMs = e.limitMs;
    ours += dissect::TraceText(row, false) + '\n';
  }
  // Each line: a 10-character stamp, then the same text.
  auto bodies = [](const std::string& text) {
    // Cuts off the stamp. substr throws if a line has fewer than 10 characters, so a malformed
    // line fails the test instead of slipping through.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(10));
    return lines;
  };
  EXPECT_EQ(bodies(ours), bodies(written.str()));
  EXPECT_EQ(ours.substr(0, 10), "  1234.500");
  // Three events give four lines: the failure carries two partial bytes as well as its outcome,
  // and its note comes last. ASSERT stops here on a wrong count, before index 3 is read.
  ASSERT_EQ(bodies(ours).size(), 4u);
  EXPECT_EQ(bodies(ours)[3], " --- no reply within 2000 ms");
}

}  // namespace

// uhfctl's trace: the meaning under its frame line, before a note on that
// frame; failures, strays and line errors are notes already.
TEST(MeaningTrace, MeaningGoesRightUnderTheFrameLine) {
  // CC 01 00 81 01 00 sums to 14F hex, so B1 would be right and the 00 at the end is wrong. That
  // is what brings out the note under the frame.
  FrameRow reply = Reply({0xCC, 0x01, 0x00, 0x81, 0x01, 0x00, 0x00}, 0x81);  // bad checksum
  reply.ms = 2.5;
  const std::string text = dissect::TraceWithMeaning(reply, false);
  const std::string stamp = "     2.500";
  // All three lines repeat the frame's stamp. The middle one is built with FrameMeaning itself, so
  // this checks the order and the markers while the wording is left to the tests above.
  EXPECT_EQ(text, stamp + " rep CC 01 00 81 01 00 00\n" + stamp +
                      " === " + dissect::FrameMeaning(reply, false) + "\n" + stamp +
                      " --- checksum does not add up; reply taken as it is");

  FrameRow noReply;
  noReply.kind = Kind::Failure;
  noReply.outcome = exchange::Outcome::NoReply;
  noReply.limitMs = 2000;
  // With no frame line to explain, the result must equal the plain trace, with no "===" line
  // added.
  EXPECT_EQ(dissect::TraceWithMeaning(noReply, false), dissect::TraceText(noReply, false));
}
