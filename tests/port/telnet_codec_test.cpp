// SPDX-License-Identifier: Apache-2.0
// The Telnet / RFC 2217 codec as bytes in, bytes out.
#include <gtest/gtest.h>

#include <vector>

#include "port/telnet_codec.h"

namespace {

using namespace port::telnet;
using Bytes = std::vector<std::uint8_t>;

// Feeds hand-written Telnet streams to a Decoder and checks the two things that come out: data for
// the port's user and answer bytes for the server. A Decoder carries its state from one Feed call
// to the next, both half-read sequences and options already settled, so each way of cutting up a
// stream needs a fresh one. The sending side, EscapeData, Opening and ComPortCommand, is checked
// by its exact bytes or by decoding it again.
struct Decoded {
  Bytes data, answer;
};

// The stream fed whole and byte by byte must give the same.
Decoded Decode(Decoder& d, const Bytes& stream) {
  Decoded out;
  d.Feed(stream.data(), static_cast<int>(stream.size()), &out.data, &out.answer);
  return out;
}
Decoded DecodeByteByByte(Decoder& d, const Bytes& stream) {
  Decoded out;
  // The same two vectors go into each call, so Feed must append to them. A 0xFF and the byte that
  // gives it meaning arrive in separate calls here.
  for (std::uint8_t b : stream) d.Feed(&b, 1, &out.data, &out.answer);
  return out;
}

TEST(TelnetCodec, EscapedDataComesBackExactlyInAnyPieces) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // Four more 0xFF join the one from the loop. 0xF0 and 0xFA are the Telnet codes SE and SB, which
  // would read as commands after a 0xFF left single. The 262 bytes become 267 on the wire.
  all.insert(all.end(), {0xFF, 0xFF, 0xFF, 0xF0, 0xFA, 0xFF});
  const Bytes wire = EscapeData(all.data(), static_cast<int>(all.size()));
  EXPECT_EQ(wire.size(), all.size() + 5);  // each of the five 0xFF doubled
  Decoder whole, pieces;
  EXPECT_EQ(Decode(whole, wire).data, all);
  const Decoded split = DecodeByteByByte(pieces, wire);
  EXPECT_EQ(split.data, all);
  EXPECT_TRUE(split.answer.empty());
}

TEST(TelnetCodec, OpeningAsksForBinaryComPortAndTheReadersLineSettings) {
  // The order counts, as whole vectors are compared. The rate travels as four bytes, high byte
  // first: 0x25 * 256 + 0x80 = 9600.
  const Bytes expected = {kIac, kWill, 0,  kIac, kDo,   0,    kIac, kWill, 3,
                          kIac, kDo,   3,  kIac, kWill, 44,   kIac, kSb,   44,
                          1,    0,     0,  0x25, 0x80,  kIac, kSe,   // 9600
                          kIac, kSb,   44, 2,    8,     kIac, kSe,   // 8 bits
                          kIac, kSb,   44, 3,    1,     kIac, kSe,   // no parity
                          kIac, kSb,   44, 4,    1,     kIac, kSe,   // 1 stop
                          kIac, kSb,   44, 5,    1,     kIac, kSe,   // no flow
                          kIac, kSb,   44, 5,    8,     kIac, kSe};  // DTR on
  EXPECT_EQ(Opening(9600), expected);
  // A value byte of 0xFF is doubled inside a subnegotiation too.
  EXPECT_EQ(ComPortCommand(kSetBaudRate, {0, 0, 0xFF, 0x01}),
            (Bytes{kIac, kSb, 44, 1, 0, 0, 0xFF, 0xFF, 0x01, kIac, kSe}));
}

// The server's side of the conversation: what reaches the data, and what
// the client answers.
TEST(TelnetCodec, OptionsAndNotificationsNeverReachTheData) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes data;
    Bytes answer;
  };
  // No Opening is sent first, so a new Decoder must already count options 0 and 44 as asked for.
  // Repeated requests get one answer, which keeps two ends from answering each other forever.
  // Inside a subnegotiation a doubled 0xFF is a value; 0xFF before another command ends it, and
  // that command still takes effect.
  const Case cases[] = {
      {"agreement to what the client asked: no answer",
       {kIac, kDo, 0, kIac, kWill, 0, kIac, kDo, 44, 0x41},
       {0x41},
       {}},
      {"an option the client does not do: refused once",
       {kIac, kDo, 1, kIac, kWill, 1, kIac, kDo, 1, kIac, kWill, 1},
       {},
       {kIac, kWont, 1, kIac, kDont, 1}},
      {"binary switched off by the server: acknowledged",
       {kIac, kDont, 0, kIac, kDont, 0},
       {},
       {kIac, kWont, 0}},
      {"line and modem state notifications, 0xFF inside",
       {1, kIac, kSb, 44, 106, 0x60, kIac, kSe, 2, kIac, kSb, 44, 107, kIac, kIac, kIac, kSe, 3},
       {1, 2, 3},
       {}},
      {"NOP, go-ahead and doubled 0xFF among data",
       {0x01, kIac, kIac, 0x02, kIac, 241, 0x03, kIac, 249, kIac, kIac},
       {0x01, 0xFF, 0x02, 0x03, 0xFF},
       {}},
      {"a subnegotiation broken off by a command",
       {kIac, kSb, 44, 101, 0, kIac, kDo, 1, 0x07},
       {0x07},
       {kIac, kWont, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One decoder for both passes would fail: it would remember the refusals from the first and
    // stay silent in the second.
    Decoder whole, pieces;
    const Decoded a = Decode(whole, c.stream);
    EXPECT_EQ(a.data, c.data);
    EXPECT_EQ(a.answer, c.answer);
    const Decoded b = DecodeByteByByte(pieces, c.stream);
    EXPECT_EQ(b.data, c.data);
    EXPECT_EQ(b.answer, c.answer);
  }
}

TEST(TelnetCodec, AcknowledgementsAndRefusalAreNoted) {
  Decoder d;
  EXPECT_FALSE(d.Acknowledged(kSetBaudRate));
  // A server's reply carries the client's command number plus 100: 101 acknowledges the baud rate
  // (1) and 102 the data size (2). 106 is a line state notification, so it raises the count and
  // acknowledges nothing. With no 105 in the stream, kSetControl stays open.
  Decode(d, {kIac, kSb, 44, 101,  0,   0,    0x25, 0x80, kIac, kSe, kIac, kSb,
             44,   102, 8,  kIac, kSe, kIac, kSb,  44,   106,  0,   kIac, kSe});
  EXPECT_TRUE(d.Acknowledged(kSetBaudRate));
  EXPECT_TRUE(d.Acknowledged(kSetDataSize));
  EXPECT_FALSE(d.Acknowledged(kSetControl));
  EXPECT_EQ(d.ServerBaud(), 9600u);
  EXPECT_EQ(d.Notifications(), 1);
  EXPECT_FALSE(d.ComPortRefused());
  Decode(d, {kIac, kWont, 44});
  EXPECT_TRUE(d.ComPortRefused());
}

}  // namespace
