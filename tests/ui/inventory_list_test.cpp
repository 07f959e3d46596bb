// SPDX-License-Identifier: Apache-2.0
// The "EPC(GEN2)  Multi" list over a long Poll: it keeps the newest lines
// only (numbering goes on, one line says older ones were dropped), and it
// follows the newest line while the operator has it at the end, but stays
// where the operator scrolled to otherwise. Scrolling by wheel and keys.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QWheelEvent>

#include "ui/widgets/batched_list.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

using ui::widgets::BatchedList;

namespace {

QStringList Lines(const QListWidget& list) {
  QStringList lines;
  for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
  return lines;
}

TEST(BatchedList, KeepsTheNewestLinesAndSaysOnceThatOlderOnesWent) {
  QListWidget list;
  BatchedList lines(&list, std::chrono::milliseconds(30), 4);
  for (int i = 1; i <= 3; ++i) lines.Append(QString("L%1").arg(i));
  lines.Flush();
  EXPECT_EQ(Lines(list), QStringList({"L1", "L2", "L3"}));

  for (int i = 4; i <= 10; ++i) lines.Append(QString("L%1").arg(i));
  lines.Flush();
  EXPECT_EQ(Lines(list), QStringList({lines.DroppedNote(), "L7", "L8", "L9", "L10"}));
  lines.Append("L11");
  lines.Flush();
  EXPECT_EQ(Lines(list), QStringList({lines.DroppedNote(), "L8", "L9", "L10", "L11"}));

  lines.Clear();
  lines.Append("L1");
  lines.Flush();
  EXPECT_EQ(Lines(list), QStringList({"L1"}));
}

class InventoryListTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartConnected({.paced = false}));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->PageControl1->setCurrentWidget(w->TabSheet5);
    messages.Clear();
    reader->SetTagCount(30);  // more lines a read than the list shows
  }
  // A read, and the list laid out and painted.
  void Read() {
    QTest::mouseClick(w->btnRead, Qt::LeftButton);
    ProcessEventsUntil([] { return false; }, 100);
  }
  bool LastLineShown() const {
    const QRect last = w->listData->visualItemRect(w->listData->item(w->listData->count() - 1));
    return w->listData->viewport()->rect().contains(last);
  }
  int TopRow() const { return w->listData->indexAt(QPoint(2, 2)).row(); }
};

TEST_F(InventoryListTest, FollowsTheNewestLineUnlessScrolledAway) {
  Read();
  Read();
  EXPECT_TRUE(LastLineShown()) << "stays at NO." << TopRow() + 1;

  // The wheel turned away from the end: the lines shown stay.
  QWidget* viewport = w->listData->viewport();
  const QPoint at = viewport->rect().center();
  QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  const int top = TopRow();
  ASSERT_GT(top, 0);
  ASSERT_FALSE(LastLineShown());
  Read();
  EXPECT_EQ(TopRow(), top);
  EXPECT_FALSE(LastLineShown());

  // Back at the end by the keyboard: following again.
  w->listData->setFocus();
  QTest::keyClick(w->listData, Qt::Key_End);
  Read();
  EXPECT_TRUE(LastLineShown());
  EXPECT_TRUE(messages.Messages().isEmpty());
}

}  // namespace
