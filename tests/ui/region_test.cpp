// SPDX-License-Identifier: Apache-2.0
// "Region…" on the setup page: the region chosen and its preset laid onto
// the controls by keyboard and mouse, remembered; "Save" asks before it
// sends values outside the region, and sends nothing when told not to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "ui/window/region_dialog.h"
#include "window_fixture.h"

namespace {

class RegionTest : public WindowTest {
 protected:
  // Opens "Region…" with the mouse and runs answer on the dialog.
  void InRegionDialog(const std::function<void(QDialog&)>& answer) {
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
      answered = true;
    });
    QTest::mouseClick(w->RegionButton, Qt::LeftButton);
    EXPECT_TRUE(answered);
  }
  // Presses Save and answers the question about values outside the region
  // with the button named (none asked: an empty asked).
  QString SaveAnswering(const QString& button) {
    QString asked;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      asked = box->text() + "\n" + box->informativeText();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(w->WritePara, Qt::LeftButton);
    return asked;
  }
};

TEST_F(RegionTest, PresetFillsTheControlsAndSaveAsksBeforeValuesOutside) {
  ASSERT_NO_FATAL_FAILURE(StartConnected({.paced = false}));
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_EQ(w->RegionButton->text(), QString::fromUtf8("Re&gion\u2026"));

  InRegionDialog([](QDialog& dialog) {
    auto* region = dialog.findChild<QComboBox*>(QStringLiteral("region"));
    region->setFocus();
    QTest::keyClick(region, Qt::Key_Down);  // the first region: EU 865–868 MHz
    auto* gain = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("antennaGain"));
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gain, QStringLiteral("6"));
    auto* facts = dialog.findChild<QLabel*>(QStringLiteral("facts"));
    EXPECT_TRUE(facts->text().contains("Legal channels on the reader's grid: 15 (867.5 MHz)"))
        << facts->text().toStdString();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("applyPreset")),
                      Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
  });
  EXPECT_EQ(w->RegionButton->text(), QString::fromUtf8("Re&gion: EU\u2026"));
  EXPECT_TRUE(w->FreqOption1->isChecked());
  EXPECT_EQ(w->FixFreq->currentIndex(), 14);
  EXPECT_TRUE(reader->ReceivedFrames().empty()) << "the preset sends nothing";
  const ui::window::RegionChoice stored = ui::window::StoredRegionChoice();
  EXPECT_EQ(stored.id, "eu");
  EXPECT_EQ(stored.installation.antennaGainDbi, 6);

  // 30 dBm + 6 dBi is 33.9 dBm ERP, over 2 W: asked, and not sent.
  w->Power->setCurrentIndex(30);
  const QString asked = SaveAnswering(QStringLiteral("Don't send"));
  EXPECT_TRUE(asked.startsWith("These values are outside EU 865–868 MHz:\npower 30 dBm"))
      << asked.toStdString();
  EXPECT_TRUE(reader->ReceivedFrames().empty());
  EXPECT_TRUE(messages.Messages().isEmpty());
  // Sent when the operator insists.
  EXPECT_FALSE(SaveAnswering(QStringLiteral("Send anyway")).isEmpty());
  EXPECT_EQ(messages.Messages(), QStringList{"OK to set!"});
  EXPECT_EQ(reader->ReceivedFrames().size(), 1u);
  // Inside the region: sent without a question.
  Forget();
  w->Power->setCurrentIndex(20);
  EXPECT_TRUE(SaveAnswering(QStringLiteral("Send anyway")).isEmpty());
  EXPECT_EQ(messages.Messages(), QStringList{"OK to set!"});

  // The next window knows the region.
  OpenWindow();
  EXPECT_EQ(w->RegionButton->text(), QString::fromUtf8("Re&gion: EU\u2026"));
}

}  // namespace
