// SPDX-License-Identifier: Apache-2.0
// The "EPC(GEN 2) Single" page against the virtual reader: EPC read, memory
// read and write as the operator does them, frames checked as exact bytes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"
#include "wire/checksum.h"
#include "wire/hex_text.h"
using wire::HexBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kShortReplyLimitMs = 300;  // for the faults that leave no reply

QString Hex(const Bytes& bytes) {
  return QString::fromStdString(HexBytes(bytes.data(), static_cast<int>(bytes.size())));
}

Bytes Slice(const Bytes& bytes, int from, int count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

class TagMemoryPageTest : public WindowTest {
 protected:
  void SetUp() override { StartConnected({.paced = true}); }

  // Answers the next frame with `reply` and its checksum instead of the
  // reader's own answer, for replies the virtual reader never makes.
  void AnswerNextFrameWith(Bytes reply) {
    reply.push_back(FrameChecksum(reply.data(), static_cast<int>(reply.size())));
    reader->ReplyNextWith(reply);
  }
};

TEST_F(TagMemoryPageTest, EpcReadShowsTheFirstTagsEpc) {
  w->Identify6C->click();
  EXPECT_EQ(reader->ReceivedFrames(),
            (std::vector<Bytes>{{0x7C, 0x01, 0x00, 0x10, 0x32, 0x00, 0x41}}));
  EXPECT_EQ(messages.Messages(), QStringList{"read successfully!"});
  // The EPC is word 2 onwards of the EPC bank.
  EXPECT_EQ(w->ID6C->text(), Hex(Slice(reader->Bank(0, sim::kEpcBank), sim::kEpcOffset, 12)));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
}

TEST_F(TagMemoryPageTest, DefaultSettingsSendTheseFrames) {
  w->Read6C->click();
  EXPECT_EQ(messages.Messages(), QStringList{"read successfully!"});
  // Start "1" is word 2: the EPC's first four bytes, as four pairs.
  EXPECT_EQ(w->Read6CData->text(), Hex(Slice(reader->Bank(0, sim::kEpcBank), 4, 4)));

  w->Write6C->click();                   // the data box starts as "01 02"
  w->Write6CLength->setCurrentIndex(5);  // "12"
  w->Write6CData->setText("01 02 03 04 05 06 07 08 09 0A 0B 0C");
  w->Write6C->click();

  EXPECT_EQ(messages.Messages(),
            (QStringList{"read successfully!", "Write successfully!", "Write successfully!"}));
  EXPECT_EQ(
      reader->ReceivedFrames(),
      (std::vector<Bytes>{
          {0x7C, 0x01, 0x00, 0x12, 0x32, 0x03, 0x01, 0x02, 0x02, 0x37},
          {0x7C, 0x01, 0x00, 0x12, 0x31, 0x05, 0x01, 0x02, 0x02, 0x01, 0x02, 0x00, 0x00, 0x33},
          {0x7C, 0x01, 0x00, 0x12, 0x31, 0x09, 0x01, 0x02, 0x06, 0x01, 0x02,
           0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xE0}}));
}

TEST_F(TagMemoryPageTest, EveryBankRoundTrips) {
  const struct {
    int bank;
    int startItem;   // word = item + 2
    int lengthItem;  // "2", "4", ... "12"
    const char* data;
  } cases[] = {
      {sim::kReserved, 0, 1, "11 22 33 44"},
      {sim::kEpcBank, 2, 1, "A1 B2 C3 D4"},
      {sim::kTidBank, 1, 2, "0a 0B ff 10 20 30"},  // either letter case
      {sim::kUserBank, 5, 5, "01 23 45 67 89 AB CD EF FE DC BA 98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bank);
    messages.Clear();
    w->Write6CMem->setCurrentIndex(c.bank);
    w->Write6CAddr->setCurrentIndex(c.startItem);
    w->Write6CLength->setCurrentIndex(c.lengthItem);
    w->Write6CData->setText(c.data);
    w->Write6C->click();
    w->Read6CMem->setCurrentIndex(c.bank);
    w->Read6CAddr->setCurrentIndex(c.startItem);
    w->Read6CLength->setCurrentIndex(c.lengthItem);
    w->Read6C->click();

    EXPECT_EQ(messages.Messages(), (QStringList{"Write successfully!", "read successfully!"}));
    const QString written = QString(" ") + QString(c.data).toUpper();
    EXPECT_EQ(w->Read6CData->text(), written);
    const int length = 2 * (c.lengthItem + 1);
    EXPECT_EQ(Hex(Slice(reader->Bank(0, c.bank), 2 * (c.startItem + 2), length)), written);
  }
}

TEST_F(TagMemoryPageTest, DataThatIsNotHexStopsTheWrite) {
  w->Write6CData->setText("1 2");  // the first piece is "1" and a blank
  w->Write6C->click();
  EXPECT_EQ(messages.Messages(), QStringList{"'$1 ' is not a valid integer value"});
  EXPECT_TRUE(reader->ReceivedFrames().empty());
}

TEST_F(TagMemoryPageTest, RefusedOrMissingRepliesFail) {
  SerialPort->SetReplyLimitForTesting(kShortReplyLimitMs);
  const struct {
    sim::Fault fault;
    int tags;
  } cases[] = {{sim::Fault::Status01, 3}, {sim::Fault::NoReply, 3}, {sim::Fault::None, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(sim::FaultName(c.fault) + " tags " + std::to_string(c.tags));
    reader->SetFault(c.fault);
    reader->SetTagCount(c.tags);
    w->ID6C->setText("stale");
    w->Read6CData->setText("stale");
    messages.Clear();

    w->Identify6C->click();
    w->Read6C->click();
    w->Write6C->click();

    EXPECT_EQ(messages.Messages(),
              (QStringList{"Fail to read!", "Fail to read!", "Fail to write!"}));
    EXPECT_TRUE(w->ID6C->text().isEmpty());
    EXPECT_TRUE(w->Read6CData->text().isEmpty());
  }
}

// A reply whose length byte does not reach the last byte shown has no data
// for it: the field stays empty rather than showing zeros.
TEST_F(TagMemoryPageTest, ReplyTooShortForTheBytesShownFailsTheRead) {
  // EPC read: 12 EPC bytes need positions up to 18, length byte 13.
  AnswerNextFrameWith({0xCC, 0x01, 0x00, 0x10, 0x00, 0x0C, 0x0C, 0xE2, 0x00, 0x30, 0x16, 0x94, 0x27,
                       0x00, 0x00, 0x00, 0x00, 0x10});
  w->Identify6C->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Fail to read!"});
  EXPECT_TRUE(w->ID6C->text().isEmpty());

  // Memory read of 4 bytes: positions up to 10, length byte 5; this has 3.
  reader->ClearReceived();
  messages.Clear();
  AnswerNextFrameWith({0xCC, 0x01, 0x00, 0x12, 0x00, 0x03, 0x02, 0xE2, 0x00});
  w->Read6C->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Fail to read!"});
  EXPECT_TRUE(w->Read6CData->text().isEmpty());
}

}  // namespace
