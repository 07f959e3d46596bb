// SPDX-License-Identifier: Apache-2.0
// The "Device Address" and "Card Security" pages against the virtual reader.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kShortReplyLimitMs = 300;  // for the faults that leave no reply
// Fields are the 7C start, the address low byte first (01 00 is address 1), then 30 31, a zero
// length and a checksum that brings the sum of all bytes to 0 modulo 256: the first six add up to
// DE, so the last is 22.
const Bytes kEncryptFrame = {0x7C, 0x01, 0x00, 0x30, 0x31, 0x00, 0x22};

// The exact frame and message lists in these tests rely on StartConnected leaving nothing recorded
// from the connect itself.
class AddressSecurityPageTest : public WindowTest {
 protected:
  void SetUp() override { StartConnected(); }
};

TEST_F(AddressSecurityPageTest, SetAddressSendsTheNewAddressAndKeepsTheOldOne) {
  const struct {
    const char* high;  // edtNewSerialNo1, the right-hand box
    const char* low;   // edtNewSerialNo2
    // The new address travels low byte first, the reverse of the boxes: "0A" and "ff" give FF 0A,
    // which is 0x0AFF. The eight bytes before the checksum then sum to 23B, and C5 brings the low
    // byte to 0.
    Bytes frame;
    std::uint16_t newAddress;
  } cases[] = {
      {"1", "1", {0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0x01, 0x01, 0xCC}, 0x0101},
      {"0A", "ff", {0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0xFF, 0x0A, 0xC5}, 0x0AFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newAddress);
    messages.Clear();
    // Without this the second row would address a reader that the first row had already moved to
    // 0x0101.
    SetUp();  // a fresh reader at address 1
    w->edtNewSerialNo1->setText(c.high);
    w->edtNewSerialNo2->setText(c.low);

    // The click returns only after its handler has finished, so the span covers the whole exchange
    // and the settling pause.
    const auto start = std::chrono::steady_clock::now();
    w->btnSetAddress->click();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{c.frame});
    EXPECT_EQ(messages.Messages(), QStringList{"Edit address successfully!"});
    EXPECT_GE(took, std::chrono::milliseconds(200)) << "the reader is given time to settle";
    EXPECT_EQ(reader->Address(), c.newAddress);
    // Frames keep the old address until the next "Connect reader".
    EXPECT_EQ(w->ReaderAddress, 1);
    EXPECT_EQ(w->edtOldSerialNo1->text(), "00");
    EXPECT_EQ(w->edtOldSerialNo2->text(), "01");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
  }
}

TEST_F(AddressSecurityPageTest, BoxesThatAreEmptyOrNotHexSendNothing) {
  const struct {
    const char* high;
    const char* low;
    const char* message;
  } cases[] = {
      {"", "1", "New serial Number is wrong!"},
      {"1", "", "New serial Number is wrong!"},
      {"G1", "1", "'$G1' is not a valid integer value"},  // pasted, not typed
      {"1", "1 ", "'$1 ' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.high) + "/" + c.low);
    messages.Clear();
    w->edtNewSerialNo1->setText(c.high);
    w->edtNewSerialNo2->setText(c.low);
    w->btnSetAddress->click();
    EXPECT_EQ(messages.Messages(), QStringList{c.message});
  }
  // Frames add up over the rows, so one check after the loop covers all four clicks.
  EXPECT_TRUE(reader->ReceivedFrames().empty());
  EXPECT_EQ(reader->Address(), 1);
}

TEST_F(AddressSecurityPageTest, SetAddressFailsWithoutAnAcceptingReply) {
  SerialPort->SetReplyLimitForTesting(kShortReplyLimitMs);
  for (sim::Fault fault : {sim::Fault::NoReply, sim::Fault::Status01}) {
    SCOPED_TRACE(sim::FaultName(fault));
    messages.Clear();
    reader->SetFault(fault);
    // The boxes keep the text the window gave them; it has to convert, or a conversion message
    // would appear instead of the failure.
    w->btnSetAddress->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Fail to edit address!"});
    EXPECT_EQ(w->ReaderAddress, 1);
  }
}

TEST_F(AddressSecurityPageTest, EncryptReportsInTheLabel) {
  SerialPort->SetReplyLimitForTesting(kShortReplyLimitMs);
  w->btnSecurity->click();
  EXPECT_EQ(w->SecurityLabel->text(), "Encrypt card is successful");

  reader->SetTagCount(0);  // no card to encrypt: the reader answers 01
  w->btnSecurity->click();
  EXPECT_EQ(w->SecurityLabel->text(), "Encrypt card is failed");

  // Back to success first, so that the last "failed" is a real change of the label and not a
  // leftover.
  reader->SetTagCount(1);
  w->btnSecurity->click();
  EXPECT_EQ(w->SecurityLabel->text(), "Encrypt card is successful");
  reader->SetFault(sim::Fault::NoReply);
  w->btnSecurity->click();
  EXPECT_EQ(w->SecurityLabel->text(), "Encrypt card is failed");

  // Failed attempts send the same frame too, once per click and without a retry.
  EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>(4, kEncryptFrame));
  EXPECT_TRUE(messages.Messages().isEmpty()) << "no message box";
}

}  // namespace
