// SPDX-License-Identifier: Apache-2.0
// The keyboard: Alt+letter on every page's buttons, Enter in a field runs
// its page's main action, F5 reads on the multi-tag page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <set>
#include <vector>

#include "window_fixture.h"

namespace {

using Frames = std::vector<std::vector<std::uint8_t>>;

// A fixture with a connected, visible and active window. The tests click a button, keep the frames
// the reader received, then press the key and expect the same frames, so no command bytes are
// spelled out here. That works only if the reader's log is empty before each press, which ShowPage
// and FramesOfClick see to.
class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only returns from that helper; the wrapper stops SetUp
    // before it uses a window that may not exist.
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    w->show();
    w->activateWindow();
    // Shortcuts and focus work only in the active window, so no test may start before it is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void ShowPage(int page) {
    w->PageControl1->setCurrentIndex(page);
    // Work queued by the page change runs before the log is cleared; otherwise its frames could
    // count as the key's.
    QApplication::processEvents();
    Forget();
  }
  // What the button sends when clicked; the reader's log is then cleared.
  Frames FramesOfClick(QAbstractButton* button) {
    button->click();
    // Copied before Forget() empties the log.
    const Frames frames = reader->ReceivedFrames();
    Forget();
    return frames;
  }
};

TEST_F(KeyboardTest, EveryPageButtonHasItsOwnLetterAndItsCaption) {
  // The outer index is the page number. Captions are the text as shown, without the mnemonic
  // marker.
  const std::vector<std::vector<std::pair<QAbstractButton*, QString>>> pages = {
      {{w->Connect, "Connect reader"},
       {w->DisConnect, "Disconnect"},
       {w->ReadPara, "Check reader"},
       {w->WritePara, "Save"},
       {w->DefaultPara, "Default"},
       {w->RegionButton, "Region…"}},
      {{w->Identify6C, "Read"},
       {w->Read6C, "Read"},
       {w->Write6C, "Edit"},
       {w->findChild<QPushButton*>("ComposeEpc"), "Compose EPC…"}},
      {{w->btnPoll, "Poll"}, {w->btnRead, "Read"}, {w->Clear, "Clear"}},
      {{w->btnSetAddress, "Edit address"}},
      {{w->btnSecurity, "Security"}},
  };
  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(page);
    // Every push button of the page is in the table.
    EXPECT_EQ(
        w->PageControl1->widget(page)->findChildren<QPushButton*>().size() + (page == 2 ? 1 : 0),
        pages[page].size());
    // A new set for each page: a letter must be unique on its page but may serve again on another.
    std::set<QString> letters;
    for (const auto& [button, caption] : pages[page]) {
      const QString letter = QKeySequence::mnemonic(button->text()).toString();
      EXPECT_FALSE(letter.isEmpty()) << button->objectName().toStdString();
      EXPECT_TRUE(letters.insert(letter).second) << letter.toStdString() << " used twice";
      EXPECT_EQ(ShownCaption(button->text()), caption);
    }
  }
}

TEST_F(KeyboardTest, AltLetterClicksTheButtonOfTheShownPage) {
  ShowPage(2);
  const Frames inventory = FramesOfClick(w->btnRead);
  ASSERT_FALSE(inventory.empty());
  // The click filled the list; emptied, it can only fill again through Alt+R.
  w->listData->clear();

  QTest::keyClick(w.get(), Qt::Key_R, Qt::AltModifier);  // "Read" here, not on "Single Tag"
  // A button answers its shortcut with an animated click that ends on a timer, so the frame
  // arrives after keyClick has returned.
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(reader->ReceivedFrames().size()), 1, 5000);
  EXPECT_EQ(reader->ReceivedFrames(), inventory);
  QTRY_VERIFY_WITH_TIMEOUT(w->listData->count() > 0, 5000);
  QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
  QTRY_COMPARE_WITH_TIMEOUT(w->listData->count(), 0, 5000);
}

TEST_F(KeyboardTest, EnterInAFieldRunsItsPageAction) {
  ShowPage(1);
  w->Write6CData->setText("11 22 33 44 55 66 77 88");
  ShowPage(3);
  w->edtNewSerialNo1->setText("00");
  w->edtNewSerialNo2->setText("01");  // the address it has: it keeps answering

  // Each row pairs a field with the button whose frames Enter must repeat; several fields share a
  // button.
  const struct {
    int page;
    QWidget* field;
    QAbstractButton* action;
  } cases[] = {
      {1, w->ID6C, w->Identify6C},
      {1, w->Read6CMem, w->Read6C},
      {1, w->Read6CData, w->Read6C},
      {1, w->Write6CLength, w->Write6C},
      {1, w->Write6CData, w->Write6C},
      {3, w->edtNewSerialNo1, w->btnSetAddress},
      {3, w->edtNewSerialNo2, w->btnSetAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field->objectName().toStdString());
    ShowPage(c.page);
    // Taken for each case anew, with the field contents that Enter will then use.
    const Frames expected = FramesOfClick(c.action);
    ASSERT_FALSE(expected.empty());
    c.field->setFocus();
    TypeKey(c.field, Qt::Key_Return, "\r");
    EXPECT_EQ(reader->ReceivedFrames(), expected);
    Forget();
  }
  // Not connected: the single-tag page's actions are off, and so is Enter.
  ShowPage(0);
  w->DisConnect->click();
  // Key_Enter is the keypad's key; the cases above press Key_Return.
  TypeKey(w->Read6CData, Qt::Key_Enter, "\r");
  EXPECT_TRUE(reader->ReceivedFrames().empty());
}

TEST_F(KeyboardTest, F5ReadsOnTheMultiTagPageOnly) {
  ShowPage(2);
  const Frames inventory = FramesOfClick(w->btnRead);
  QTest::keyClick(w.get(), Qt::Key_F5);
  // Compared without waiting: the frame must have gone out before keyClick returns.
  EXPECT_EQ(reader->ReceivedFrames(), inventory);

  ShowPage(0);
  QTest::keyClick(w.get(), Qt::Key_F5);
  EXPECT_TRUE(reader->ReceivedFrames().empty());
}

}  // namespace
