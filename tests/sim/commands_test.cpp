// SPDX-License-Identifier: Apache-2.0
// Each command as exact bytes on the line, answered with the reply layout a
// client reads by position.
#include <numeric>
#include <type_traits>

#include "sim/tag_field.h"
#include "sim_line.h"

namespace simtest {
namespace {

struct CommandCase {
  const char* name;
  const char* frame;  // without checksum
  const char* reply;  // without checksum
};

const CommandCase kCommands[] = {
    {"parameter read", "7C 01 00 81 32 00",
     "CC 01 00 81 00 1C 1E 01 6E 54 5D 66 6E 77 82 02 0A 00 06 00 1E 0A 0F 01 10 01 01 "
     "02 00 02 00 24 D3 20"},
    {"parameter write",
     "7C 01 00 81 31 1C 1E 01 6E 54 5D 66 6E 77 82 02 0A 00 06 00 1E 0A 0F "
     "01 10 01 01 02 00 02 00 24 D3 20",
     "CC 01 00 81 00 00"},
    {"EPC read", "7C 01 00 10 32 00", "CC 01 00 10 00 0D 0C E2 00 30 16 94 27 00 00 00 00 10 01"},
    {"EPC bank words 2-3", "7C 01 00 12 32 03 01 02 02", "CC 01 00 12 00 05 02 E2 00 30 16"},
    {"whole TID bank", "7C 01 00 12 32 03 02 00 06",
     "CC 01 00 12 00 0D 06 E2 00 34 12 01 00 00 00 51 00 00 01"},
    {"reserved bank passwords", "7C 01 00 12 32 03 00 00 04",
     "CC 01 00 12 00 09 04 00 00 00 01 00 00 01 01"},
    {"last user word", "7C 01 00 12 32 03 03 0F 01", "CC 01 00 12 00 03 01 1E 1F"},
    {"read past the EPC bank", "7C 01 00 12 32 03 01 11 02", "CC 01 00 12 01 00"},
    {"bank 4", "7C 01 00 12 32 03 04 00 01", "CC 01 00 12 01 00"},
    {"zero words", "7C 01 00 12 32 03 01 02 00", "CC 01 00 12 01 00"},
    {"encrypt", "7C 01 00 30 31 00", "CC 01 00 30 00 00"},
};

// Both lines carry the same bytes.
template <typename Line>
class EveryTransport : public Line {};
using Lines = ::testing::Types<SimLine, InProcessSimLine>;
struct LineName {
  template <typename Line>
  static std::string GetName(int) {
    return std::is_same_v<Line, SimLine> ? "Pty" : "InProcess";
  }
};
TYPED_TEST_SUITE(EveryTransport, Lines, LineName);

TYPED_TEST(EveryTransport, EveryCommandGetsItsReplyLayout) {
  this->Send(kIdentify);
  EXPECT_EQ(ToHex(this->ReadReply()), ToHex(IdentReply(1))) << "identification";
  for (const auto& c : kCommands) {
    EXPECT_EQ(ToHex(this->Exchange(WithChecksum(Hex(c.frame)))), ToHex(WithChecksum(Hex(c.reply))))
        << c.name;
  }
  // The EPC reply and the bank read above show the first tag's own memory.
  const Bytes epcBank = this->reader_->Bank(0, 1);
  EXPECT_EQ(ToHex({epcBank.begin() + 4, epcBank.begin() + 16}),
            " E2 00 30 16 94 27 00 00 00 00 10 01");
}

class SimLineAt12345 : public SimLine {
  sim::Options ReaderOptions() const override {
    sim::Options options = Unpaced();
    options.address = 12345;
    options.version = "V9.87";
    return options;
  }
};

TEST_F(SimLineAt12345, IdentificationReportsConfiguredAddressAndVersion) {
  Send(kIdentify);
  EXPECT_EQ(ToHex(ReadReply()), ToHex(IdentReply(12345, "V9.87")));
}

TEST_F(SimLine, InventoryListsEveryTagWithCheckedRecords) {
  const Bytes reply = Exchange(WithChecksum(Hex("7C 01 00 11 32 00")));
  ASSERT_EQ(reply.size(), 7u + 3 * 14 + 1);
  EXPECT_EQ(ToHex({reply.begin(), reply.begin() + 7}), " CC 01 00 11 00 03 0E");
  EXPECT_EQ(std::accumulate(reply.begin(), reply.end(), 0) % 256, 0) << "frame checksum";
  for (int k = 0; k < 3; ++k) {
    const Bytes record(reply.begin() + 7 + 14 * k, reply.begin() + 7 + 14 * (k + 1));
    const Bytes epcBank = reader_->Bank(k, 1);
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + 12, epcBank.begin() + 4)) << k;
    EXPECT_EQ(record[13], FrameChecksum(record.data(), 12)) << "record " << k;
  }
  EXPECT_NE(reply[7 + 11], reply[21 + 11]) << "tags carry distinct EPCs";

  reader_->SetTagCount(0);
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 11 32 00")))),
            ToHex(WithChecksum(Hex("CC 01 00 11 00 00 0E"))));
}

TEST_F(SimLine, TagCommandsFailWithNoTagInTheField) {
  reader_->SetTagCount(0);
  const std::pair<const char*, const char*> cases[] = {
      {"7C 01 00 10 32 00", "CC 01 00 10 01 00"},
      {"7C 01 00 12 32 03 01 02 02", "CC 01 00 12 01 00"},
      {"7C 01 00 12 31 05 01 02 02 01 02 03 04", "CC 01 00 12 01 00"},
      {"7C 01 00 30 31 00", "CC 01 00 30 01 00"},
  };
  for (const auto& [frame, reply] : cases) {
    EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex(frame)))), ToHex(WithChecksum(Hex(reply)))) << frame;
  }
}

TEST_F(SimLine, MemoryWriteStoresWordsInTheFirstTag) {
  // Length byte W + 3 = 5 for two words (four data bytes follow the W byte).
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 12 31 05 01 02 02 01 02 03 04")))),
            ToHex(WithChecksum(Hex("CC 01 00 12 00 00"))));
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 10 32 00")))),
            ToHex(WithChecksum(Hex("CC 01 00 10 00 0D 0C 01 02 03 04 94 27 00 00 00 00 10 01"))));

  // Twelve bytes (length byte 09) into user words 10-15, the bank's end.
  EXPECT_EQ(ToHex(Exchange(WithChecksum(
                Hex("7C 01 00 12 31 09 03 0A 06 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB")))),
            ToHex(WithChecksum(Hex("CC 01 00 12 00 00"))));
  const Bytes user = reader_->Bank(0, 3);
  EXPECT_EQ(ToHex({user.begin() + 18, user.end()}), " 12 13 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB");
  EXPECT_EQ(reader_->Bank(1, 3)[20], 0x34) << "other tags untouched";

  // One word past the end, or a W byte that disagrees with the length byte:
  // refused, nothing stored.
  const Bytes before = reader_->Bank(0, 3);
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 12 31 04 03 10 01 EE EE")))),
            ToHex(WithChecksum(Hex("CC 01 00 12 01 00"))));
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 12 31 04 03 00 02 EE EE")))),
            ToHex(WithChecksum(Hex("CC 01 00 12 01 00"))));
  EXPECT_EQ(reader_->Bank(0, 3), before);
}

// A 198-bit EPC: the PC word's length (13 words) and the EPC in one write
// from word 1; the stored CRC follows the new length, the inventory and
// the EPC read keep showing the first 96 bits.
TEST_F(SimLine, EpcBankHoldsA198BitEpcAndItsPcWord) {
  Bytes epc(26);
  for (std::size_t i = 0; i < epc.size(); ++i) epc[i] = static_cast<std::uint8_t>(0x36 + i);
  Bytes write = Hex("7C 01 00 12 31 11 01 01 0E 68 00");
  write.insert(write.end(), epc.begin(), epc.end());
  EXPECT_EQ(ToHex(Exchange(WithChecksum(write))), ToHex(WithChecksum(Hex("CC 01 00 12 00 00"))));

  const Bytes bank = reader_->Bank(0, 1);
  ASSERT_EQ(bank.size(), 36u);
  EXPECT_EQ(Bytes(bank.begin() + 4, bank.begin() + 30), epc);
  const std::uint16_t crc = sim::Gen2Crc16(bank.data() + 2, 28);
  EXPECT_EQ(bank[0] << 8 | bank[1], crc);

  Bytes read = Hex("CC 01 00 12 00 1F 0F");
  read.insert(read.end(), bank.begin(), bank.begin() + 30);
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 12 32 03 01 00 0F")))),
            ToHex(WithChecksum(read)));
  Bytes epcRead = Hex("CC 01 00 10 00 0D 0C");
  epcRead.insert(epcRead.end(), epc.begin(), epc.begin() + 12);
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 10 32 00")))), ToHex(WithChecksum(epcRead)));

  // And back to 96 bits: the CRC covers six words again.
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 12 31 04 01 01 01 30 00")))),
            ToHex(WithChecksum(Hex("CC 01 00 12 00 00"))));
  const Bytes narrow = reader_->Bank(0, 1);
  EXPECT_EQ(narrow[0] << 8 | narrow[1], sim::Gen2Crc16(narrow.data() + 2, 14));
}

TEST_F(SimLine, MemoryWriteIsFramedByItsWordCount) {
  // Write and identification in one burst: the write's frame must end where
  // W + 3 says (3 + 2W payload bytes), or the identification is lost.
  Bytes burst = WithChecksum(Hex("7C 01 00 12 31 06 03 00 03 01 02 03 04 05 06"));
  burst.insert(burst.end(), kIdentify.begin(), kIdentify.end());
  Send(burst);
  EXPECT_EQ(ToHex(ReadReply()), ToHex(WithChecksum(Hex("CC 01 00 12 00 00"))));
  EXPECT_EQ(ToHex(ReadReply()), ToHex(IdentReply(1)));
  EXPECT_EQ(ToHex(reader_->ReceivedFrames().front()),
            ToHex(WithChecksum(Hex("7C 01 00 12 31 06 03 00 03 01 02 03 04 05 06"))));
}

TEST_F(SimLine, ParameterWriteIsReadBack) {
  sim::ParameterBlock block = sim::DefaultParameters();
  block[0] = 0x14;   // power 20
  block[24] = 0x01;  // encryption on
  Bytes frame = Hex("7C 01 00 81 31 1C");
  frame.insert(frame.end(), block.begin(), block.end());
  EXPECT_EQ(ToHex(Exchange(WithChecksum(frame))), ToHex(WithChecksum(Hex("CC 01 00 81 00 00"))));
  EXPECT_EQ(reader_->Parameters(), block);

  Bytes expected = Hex("CC 01 00 81 00 1C");
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(ToHex(Exchange(WithChecksum(Hex("7C 01 00 81 32 00")))), ToHex(WithChecksum(expected)));
}

}  // namespace
}  // namespace simtest
