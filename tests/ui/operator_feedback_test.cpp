// SPDX-License-Identifier: Apache-2.0
// What the window tells the operator beyond the message boxes: the status
// line during a connect and after the one-click writes, and a tooltip and
// a screen-reader name on every control. Clicks and keys go through the
// application as the operator's do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <vector>

#include "ui/framelog/frame_log_window.h"
#include "ui/tagtable/tag_table_page.h"
#include "window_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const QString kEllipsis = QString(QChar(0x2026));

class OperatorFeedbackTest : public WindowTest {
 protected:
  void Click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
  }
  // Replaces a field's text the way the keyboard does: select all, type.
  void Retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    TypeText(field, text);
  }
  void ShowPage(int page) {
    QTabBar* tabs = w->PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
    ASSERT_EQ(w->PageControl1->currentIndex(), page);
  }
  QString Status() const { return w->StatusLine->text(); }
  bool StatusFits() const {
    return w->StatusLine->fontMetrics().horizontalAdvance(Status()) <=
           w->StatusLine->contentsRect().width();
  }
};

TEST_F(OperatorFeedbackTest, ConnectSaysWhereItConnectsAndDropsTheEarlierConnection) {
  ASSERT_NO_FATAL_FAILURE(StartReader());
  OpenWindow();
  w->show();
  Click(w->Connect);
  ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  Click(w->DisConnect);
  ASSERT_EQ(Status(), "not connected") << "the ended connection's exchange goes with it";

  // What the status line shows while the identification is on its way.
  QStringList duringWait;
  w->Runner().SetHookForTesting([&](const CommandFrame&) { duringWait << Status(); });
  messages.Clear();
  Click(w->Connect);
  w->Runner().SetHookForTesting(nullptr);
  EXPECT_EQ(duringWait, QStringList{"Connecting to COM1" + kEllipsis});
  EXPECT_TRUE(Status().startsWith("COM1   |   address 00 01")) << Status().toStdString();
  Click(w->DisConnect);

  // A port that does not open leaves no earlier text behind either.
  home.MapCom(2, "/nonexistent/uhfdesk-tty");
  w->com_port->setCurrentIndex(1);
  messages.Clear();
  Click(w->Connect);
  ASSERT_EQ(messages.Messages().value(0), "Connecting fail!");
  EXPECT_EQ(Status(), "not connected");
}

TEST_F(OperatorFeedbackTest, EditSaysWhichBytesWentWhere) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  w->show();
  ASSERT_NO_FATAL_FAILURE(ShowPage(1));
  Click(w->Write6C);  // "01 02", length 4, start "1": word 2 of the EPC bank
  ASSERT_EQ(messages.Messages().last(), "Write successfully!");
  EXPECT_EQ(Status(), "COM1   |   wrote 01 02 00 00 to EPC word 2");
  EXPECT_TRUE(StatusFits());
  EXPECT_TRUE(w->StatusLine->toolTip().contains("address 00 01")) << "the rest in the tooltip";

  // Long data: the first bytes and the size on the line, all in the tooltip.
  w->Write6CMem->setCurrentIndex(3);
  w->Write6CLength->setCurrentIndex(5);  // 12 bytes
  Retype(w->Write6CData, "11 22 33 44 55 66 77 88 99 AA BB CC");
  Click(w->Write6C);
  EXPECT_EQ(Status(),
            "COM1   |   wrote 11 22 33 44 55 66 77 88 " + kEllipsis + " (12 bytes) to User word 2");
  EXPECT_TRUE(StatusFits());
  EXPECT_TRUE(
      w->StatusLine->toolTip().contains("wrote 11 22 33 44 55 66 77 88 99 AA BB CC to User word 2"))
      << w->StatusLine->toolTip().toStdString();

  // The note lasts until the next exchange.
  ShowPage(2);
  Click(w->btnRead);
  EXPECT_FALSE(Status().contains("wrote")) << Status().toStdString();
}

TEST_F(OperatorFeedbackTest, EditAddressSaysWhereTheReaderNowAnswers) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  w->show();
  ASSERT_NO_FATAL_FAILURE(ShowPage(3));
  Retype(w->edtNewSerialNo1, "00");
  Retype(w->edtNewSerialNo2, "02");
  Click(w->btnSetAddress);
  ASSERT_EQ(messages.Messages().last(), "Edit address successfully!");
  EXPECT_EQ(Status(),
            "COM1   |   the reader now answers at address 00 02: \"Disconnect\", then \"Connect "
            "reader\"");
  EXPECT_TRUE(StatusFits());

  // Until then the window keeps sending to the old address.
  Forget();
  ShowPage(4);
  Click(w->btnSecurity);
  ASSERT_EQ(reader->ReceivedFrames().size(), 1u);
  EXPECT_EQ(reader->ReceivedFrames()[0][1], 0x01) << "old address, low byte";

  // What the note says is what the operator can do on this page.
  ShowPage(0);
  EXPECT_FALSE(w->Connect->isEnabled());
  Click(w->DisConnect);
  EXPECT_EQ(Status(), "not connected") << "nothing of the old connection stays";
  Click(w->Connect);
  EXPECT_TRUE(Status().startsWith("COM1   |   address 00 02")) << Status().toStdString();
}

// The controls an operator works with or reads: buttons, fields, lists,
// tables, the pages, and the status line; not the inner parts of composite
// widgets (a list's header, a combo box's popup).
bool IsControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
         qobject_cast<const QTabWidget*>(widget);
}
bool InsideAnotherControl(const QWidget* widget, const QWidget* window) {
  for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
    if ((IsControl(up) && !qobject_cast<const QTabWidget*>(up)) || qobject_cast<const QTabBar*>(up))
      return true;  // the pages are not inside a control, the tab bar's arrows are
  return false;
}

TEST_F(OperatorFeedbackTest, EveryControlHasATooltipAndAScreenReaderName) {
  OpenWindow();
  std::vector<QWidget*> controls = {w->StatusLine, w->SecurityLabel, w->TagTable->TagSummary,
                                    w->FrameLog->RowCount};
  for (QWidget* widget : w->findChildren<QWidget*>())
    if (IsControl(widget) && !InsideAnotherControl(widget, w.get())) controls.push_back(widget);
  ASSERT_GT(controls.size(), 70u);
  for (QWidget* control : controls) {
    const std::string what =
        control->metaObject()->className() + std::string(" ") + control->objectName().toStdString();
    EXPECT_FALSE(control->toolTip().isEmpty()) << what;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr) << what;
    EXPECT_FALSE(control->accessibleName().isEmpty()) << what;
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << what;
  }
}

}  // namespace
