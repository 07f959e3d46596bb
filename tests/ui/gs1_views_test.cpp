// SPDX-License-Identifier: Apache-2.0
// The GS1 view in the window: on the single-tag page the EPC's identity,
// the TID line and "Compose EPC…", driven by mouse clicks and typed keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ui/window/compose_epc_dialog.h"
#include "window_fixture.h"

using ui::window::ComposeEpcDialog;

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Header 30h means SGTIN-96. The next byte, 74h = 011 101 00, holds filter 3 and partition 5,
// which gives a seven-digit company prefix, and the tail 1A85h is serial 6789.
const Bytes kSgtin = {0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40, 0x00, 0x00, 0x1A, 0x85};
constexpr const char* kSgtinId = "urn:epc:id:sgtin:0614141.812345.6789";

class Gs1SinglePageTest : public WindowTest {
 protected:
  void SetUp() override {
    sim::Options options;
    options.epcs = {kSgtin};
    options.tids = {{0xE2, 0x80, 0x11, 0x0C, 0x20, 0x00, 0x77, 0x8C, 0xF5, 0x52, 0x09, 0x4E}};
    options.tagCount = 1;
    // A fatal check inside StartConnected returns only from that function; the macro makes SetUp
    // stop too, before the lines below use w.
    ASSERT_NO_FATAL_FAILURE(StartConnected(options));
    w->show();
    w->PageControl1->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    Forget();  // the page change's own note
  }
  QLabel* Label(const char* name) { return w->findChild<QLabel*>(QLatin1String(name)); }
};

TEST_F(Gs1SinglePageTest, EpcReadShowsItsIdentityBesideTheHex) {
  QTest::mouseClick(w->Identify6C, Qt::LeftButton);
  EXPECT_EQ(w->ID6C->text(), " 30 74 25 7B F7 19 4E 40 00 00 1A 85");
  ASSERT_NE(Label("EpcIdentity"), nullptr);
  // The GTIN puts the indicator digit first: 812345 splits into 8 and 12345, giving 8 0614141
  // 12345 and then the check digit 8.
  EXPECT_EQ(Label("EpcIdentity")->text().toStdString(),
            std::string(kSgtinId) + " (GTIN 80614141123458, serial 6789)");
}

TEST_F(Gs1SinglePageTest, TidBankReadGetsADecodedLine) {
  w->Read6CMem->setCurrentIndex(2);     // TID
  w->Read6CLength->setCurrentIndex(3);  // 8 bytes from word 2
  QTest::mouseClick(w->Read6C, Qt::LeftButton);
  EXPECT_EQ(messages.Messages(), QStringList{"read successfully!"});
  // Word 2 is byte 4 of the TID set in SetUp, so the eight bytes read are 20 00 and the six of the
  // serial.
  EXPECT_EQ(Label("TidLine")->text(),
            "TID from word 2: XTID header 2000h, serial 778CF552094E (if the tag has an XTID)");

  w->Read6CMem->setCurrentIndex(1);  // the EPC bank: no TID line
  QTest::mouseClick(w->Read6C, Qt::LeftButton);
  EXPECT_EQ(Label("TidLine")->text(), "");
}

TEST_F(Gs1SinglePageTest, ComposeFillsTheWriteDataAndEditWritesIt) {
  auto* compose = w->findChild<QPushButton*>(QStringLiteral("ComposeEpc"));
  ASSERT_NE(compose, nullptr);
  QTest::mouseClick(compose, Qt::LeftButton);
  // The click has to return with the dialog still open, or nothing could be typed into it here.
  auto* dialog = w->findChild<ComposeEpcDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  auto* ok = dialog->Buttons->button(QDialogButtonBox::Ok);

  QTest::keyClicks(dialog->Key, "80614141123458");
  // Emptied first so that the typed 3 is the whole value and does not join digits already there.
  dialog->Filter->clear();
  QTest::keyClicks(dialog->Filter, "3");
  // This is 2^38, one more than the 38-bit serial field can hold.
  QTest::keyClicks(dialog->Serial, "274877906944");  // too big for SGTIN-96
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(dialog->Result->text().contains("sgtin-198 holds it"))
      << dialog->Result->text().toStdString();
  // The whole reason is in view, its remedy (the last words) included.
  QApplication::processEvents();
  const QLabel* result = dialog->Result;
  // heightForWidth is the height the wrapped text needs at the label's present width; a lower
  // label would cut it.
  EXPECT_GE(result->height(), result->heightForWidth(result->width())) << "last lines cut";
  EXPECT_TRUE(dialog->rect().contains(result->geometry()));

  dialog->Serial->clear();
  QTest::keyClicks(dialog->Serial, "1234");
  ASSERT_TRUE(ok->isEnabled()) << dialog->Result->text().toStdString();
  QTest::mouseClick(ok, Qt::LeftButton);
  // Same GTIN and filter as kSgtin, so only the serial differs: 1234 = 04D2h.
  EXPECT_EQ(w->Write6CData->text(), "30 74 25 7B F7 19 4E 40 00 00 04 D2");
  EXPECT_EQ(w->Write6CLength->currentText(), "12");
  // Taken before the write to show that it replaces the EPC in place and leaves the bank's size
  // alone.
  const std::size_t bankBefore = reader->Bank(0, sim::kEpcBank).size();

  QTest::mouseClick(w->Write6C, Qt::LeftButton);  // "Edit"
  EXPECT_EQ(messages.Messages(), QStringList{"Write successfully!"});
  const Bytes bank = reader->Bank(0, sim::kEpcBank);
  ASSERT_EQ(bank.size(), bankBefore);
  EXPECT_EQ(Bytes(bank.begin() + sim::kEpcOffset, bank.begin() + sim::kEpcOffset + 12),
            (Bytes{0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40, 0x00, 0x00, 0x04, 0xD2}));
}

}  // namespace
