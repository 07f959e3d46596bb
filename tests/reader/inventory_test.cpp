#include "reader/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "wire/reply_assembler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The RxBuffer as the exchange leaves it: cleared, then the reply's bytes.
std::array<std::uint8_t, TReplyAssembler::kRxBufferSize> RxBufferWith(const Bytes& bytes) {
  std::array<std::uint8_t, TReplyAssembler::kRxBufferSize> buffer{};
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return buffer;
}

// Two records of 5 bytes: the first passes (9A is the checksum of 11 22 33),
// the second fails.
const Bytes kTwoRecords = {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x05, 0x11, 0x22,
                           0x33, 0x44, 0x9A, 0x55, 0x66, 0x77, 0x88, 0x00};

TEST(InventoryFrame, AsSent) {
  const CommandFrame f = BuildInventory(1);
  EXPECT_EQ(Bytes(f.data(), f.data() + f.count), (Bytes{0x7C, 0x01, 0x00, 0x11, 0x32, 0x00, 0x40}));
}

TEST(InventoryListing, ListsTheRecordsThatArrivedWholeAndPassTheirTest) {
  struct Case {
    const char* name;
    Bytes reply;
    int receivedCount;
    Lines lines;
  };
  const Case cases[] = {
      {"one passing record of two", kTwoRecords, 17, {"NO.1  11 22 33 44"}},
      {"two passing records",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x04, 0xE2, 0x30, 0x55, 0xEE, 0x11, 0x22, 0x77, 0xCD},
       15,
       {"NO.1  E2 30 55", "NO.2  11 22 77"}},
      {"shortest record: nothing checked, one byte shown",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 0x02, 0x7E, 0x00},
       9,
       {"NO.1  7E"}},
      {"no records", {0xCC, 0x01, 0x00, 0x11, 0x00, 0x00, 0x05, 0x00}, 8, {}},
      {"status 01", {0xCC, 0x01, 0x00, 0x11, 0x01, 0x01, 0x02, 0x7E, 0x00}, 9, {}},
      // All-zero records would pass their test; the record length rules them out.
      {"record length 1", {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 0x01}, 8, {}},
      {"record length 102", {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 102}, 7 + 102, {}},
      // The second record never arrived: its zeros are not a tag.
      {"record beyond the received bytes",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x02, 0x05, 0x11, 0x22, 0x33, 0x44, 0x9A},
       12,
       {"NO.1  11 22 33 44"}},
      {"last byte of the record missing",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00},
       11,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto buffer = RxBufferWith(c.reply);
    std::int32_t listed = 0;
    EXPECT_EQ(ListInventoryRecords(buffer.data(), c.receivedCount, listed), c.lines);
    EXPECT_EQ(listed, static_cast<std::int32_t>(c.lines.size()));
  }
}

TEST(InventoryListing, NumberingRunsOnAcrossReads) {
  const auto buffer = RxBufferWith(kTwoRecords);
  std::int32_t listed = 0;
  EXPECT_EQ(ListInventoryRecords(buffer.data(), 17, listed), Lines{"NO.1  11 22 33 44"});
  EXPECT_EQ(ListInventoryRecords(buffer.data(), 17, listed), Lines{"NO.2  11 22 33 44"});
  EXPECT_EQ(listed, 2);
}

TEST(InventoryListing, RecordsReachingPastTheBufferAreSkipped) {
  // 255 all-zero records of 101 bytes: only the first ten fit in 1024 bytes.
  const auto buffer = RxBufferWith({0xCC, 0x01, 0x00, 0x11, 0x00, 255, 101});
  std::int32_t listed = 0;
  const Lines lines = ListInventoryRecords(buffer.data(), 5000, listed);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(listed, 10);
  std::string zeros;
  for (int i = 0; i < 100; ++i) zeros += " 00";
  EXPECT_EQ(lines[9], "NO.10 " + zeros);
}

}  // namespace
