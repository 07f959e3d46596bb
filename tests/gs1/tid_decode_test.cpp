// SPDX-License-Identifier: Apache-2.0
// TID rows: GS1's class with and without the XTID serial, the ISO class,
// and what is too short or unknown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex_bytes.h"
#include "gs1/tid_decode.h"

namespace {

using testhex::Bytes;

// Checks how tag identification bytes become fields and one line of text. DecodeTid reads from the
// start and branches on the allocation class in the first byte, while DescribeTidFrom handles a
// read that began at a later word. Missing data is reported in the text, not as an error.
TEST(TidDecode, Rows) {
  struct Row {
    std::string hex;
    // Both are -1 when the bytes end before the designer and model, although the class is still
    // known.
    int mdid, model;
    bool xtid;
    const char* maker;
    const char* serial;
    // Set when the XTID header promises more serial than was read: 2000h announces 48 bits, but
    // 778C supplies 16, so the serial stays empty.
    bool incomplete;
    const char* text;
  };
  // clang-format off
  const Row rows[] = {
      {"E280110C2000778CF552094E",     0x001, 0x10C, true,  "Impinj",           "778CF552094E",     false,
       "designer 001h Impinj, model 10Ch, serial 778CF552094E"},
      {"E2003412",                     0x003, 0x412, false, "Alien Technology", "",                 false,
       "designer 003h Alien Technology, model 412h"},
      {"E280110C2000778C",             0x001, 0x10C, true,  "Impinj",           "",                 true,
       "designer 001h Impinj, model 10Ch, serial of 48 bits not read in full"},
      {"E280110C4000778CF552094E0102", 0x001, 0x10C, true,  "Impinj",           "778CF552094E0102", false,
       "designer 001h Impinj, model 10Ch, serial 778CF552094E0102"},
      {"E280110C0000",                 0x001, 0x10C, true,  "Impinj",           "",                 false,
       "designer 001h Impinj, model 10Ch, XTID without serial"},
      {"E20FF123",                     0x0FF, 0x123, false, "",                 "",                 false,
       "designer 0FFh, model 123h"},
      {"E2801",                        -1,    -1,    false, "",                 "",                 false,
       "E2h (GS1) TID, too short to decode"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.hex);
    const auto t = gs1::DecodeTid(Bytes(r.hex));
    EXPECT_EQ(t.allocationClass, 0xE2);
    EXPECT_EQ(t.mdid, r.mdid);
    EXPECT_EQ(t.modelNumber, r.model);
    EXPECT_EQ(t.xtid, r.xtid);
    EXPECT_EQ(t.maker, r.maker);
    EXPECT_EQ(t.serial, r.serial);
    EXPECT_EQ(t.serialIncomplete, r.incomplete);
    EXPECT_EQ(t.text, r.text);
  }
}

TEST(TidDecode, IsoClassShowsMakerCodeAndSerial) {
  // The byte after E0 is the maker code, and the remaining six bytes are the serial.
  const auto t = gs1::DecodeTid(Bytes("E004010203040506"));
  EXPECT_EQ(t.isoMaker, 0x04);
  EXPECT_EQ(t.serial, "010203040506");
  EXPECT_EQ(t.text, "ISO TID, maker code 04h, serial 010203040506");
}

TEST(TidDecode, OtherClassesAndNothingStillGiveALine) {
  EXPECT_EQ(gs1::DecodeTid(Bytes("3000")).text, "allocation class 30h, not decoded");
  // With no bytes there is no class, and -1 cannot be confused with a real byte value.
  EXPECT_EQ(gs1::DecodeTid({}).allocationClass, -1);
  EXPECT_FALSE(gs1::DecodeTid({}).text.empty());
}

TEST(TidDecode, FromWordTwoTheXtidHeaderTellsTheSerial) {
  // Word 2 begins at byte 4, past the class and model, so nothing read here proves that an XTID
  // exists and the text says so.
  EXPECT_EQ(gs1::DescribeTidFrom(2, Bytes("2000778CF552094E")),
            "TID from word 2: XTID header 2000h, serial 778CF552094E (if the tag has an XTID)");
  // Header 0100h announces no serial, so the words after it must not be shown as one.
  EXPECT_EQ(gs1::DescribeTidFrom(2, Bytes("0100000051000001")),
            "TID from word 2: XTID header 0100h, no serial (if the tag has an XTID)");
  EXPECT_EQ(gs1::DescribeTidFrom(0, Bytes("E2003412")), gs1::DecodeTid(Bytes("E2003412")).text);
  EXPECT_EQ(gs1::DescribeTidFrom(4, Bytes("0000")), "TID from word 4: read from word 0 to decode");
}

}  // namespace
