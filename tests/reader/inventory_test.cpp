// SPDX-License-Identifier: Apache-2.0
#include "reader/inventory.h"
#include "wire/checksum.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two records of 5 bytes: the first passes (9A is the checksum of 11 22 33),
// the second fails.
const Bytes kTwoRecords = {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x05, 0x11, 0x22,
                           0x33, 0x44, 0x9A, 0x55, 0x66, 0x77, 0x88, 0x00};

TEST(InventoryFrame, AsSent) {
  const CommandFrame f = BuildInventory(1);
  EXPECT_EQ(Bytes(f.Bytes().begin(), f.Bytes().end()),
            (Bytes{0x7C, 0x01, 0x00, 0x11, 0x32, 0x00, 0x40}));
}

// A record is its EPC (the bytes its checksum covers) and the one byte the
// reader adds after it.
TEST(InventoryRecords, ARecordSplitsIntoItsEpcAndItsExtraByte) {
  const struct {
    Bytes record, epc, extra;
  } cases[] = {
      {{0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33}, {0x44}},
      {{0x44}, {}, {0x44}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    const reader::TagRecord record{c.record};
    EXPECT_EQ(Bytes(record.Epc().begin(), record.Epc().end()), c.epc);
    EXPECT_EQ(Bytes(record.Extra().begin(), record.Extra().end()), c.extra);
  }
}

TEST(InventoryRecords, TheRecordsThatArrivedWholeAndPassTheirTest) {
  struct Case {
    const char* name;
    Bytes reply;                 // as it arrived
    std::vector<Bytes> records;  // each without its checksum byte
  };
  const Case cases[] = {
      {"one passing record of two", kTwoRecords, {{0x11, 0x22, 0x33, 0x44}}},
      {"two passing records",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x04, 0xE2, 0x30, 0x55, 0xEE, 0x11, 0x22, 0x77, 0xCD},
       {{0xE2, 0x30, 0x55}, {0x11, 0x22, 0x77}}},
      {"shortest record: nothing checked, one byte kept",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 0x02, 0x7E, 0x00},
       {{0x7E}}},
      {"no records", {0xCC, 0x01, 0x00, 0x11, 0x00, 0x00, 0x05, 0x00}, {}},
      {"status 01", {0xCC, 0x01, 0x00, 0x11, 0x01, 0x01, 0x02, 0x7E, 0x00}, {}},
      // All-zero records would pass their test; the record length rules them out.
      {"record length 1", {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 0x01, 0x00}, {}},
      // The second record never arrived: its zeros are not a tag.
      {"record beyond the received bytes",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x05, 0x11, 0x22, 0x33, 0x44, 0x9A},
       {{0x11, 0x22, 0x33, 0x44}}},
      {"last byte of the record missing",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> records;
    for (const reader::TagRecord& r : DecodeInventory(c.reply)) records.push_back(r.bytes);
    EXPECT_EQ(records, c.records);
  }
}

TEST(InventoryRecords, AFullFieldOfTheLongestRecordsIsDecodedWhole) {
  // 255 records of 255 bytes, each its own: the longest reply there is.
  Bytes reply = {0xCC, 0x01, 0x00, 0x11, 0x00, 255, 255};
  for (int k = 0; k < 255; ++k) {
    Bytes record(255);
    for (int i = 0; i < 253; ++i) record[i] = static_cast<std::uint8_t>(k + i);
    record[253] = 0x42;  // the reader's byte after the EPC
    record[254] = FrameChecksum(record.data(), 253);
    reply.insert(reply.end(), record.begin(), record.end());
  }
  reply.push_back(0x00);
  const std::vector<reader::TagRecord> records = DecodeInventory(reply);
  ASSERT_EQ(records.size(), 255u);
  EXPECT_EQ(records[254].bytes.size(), 254u);
  EXPECT_EQ(records[254].bytes[0], 254);
  EXPECT_EQ(records[254].bytes[253], 0x42);
}

}  // namespace
