// SPDX-License-Identifier: Apache-2.0
// The tag table's refresh touches only what changed: new tags come in as
// new rows and a changed order moves rows, so the row the operator
// selected (by mouse) stays selected on its tag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "ui/tagtable/tag_table_page.h"
#include "window_fixture.h"

using ui::tagtable::TagTablePage;

namespace {

reader::TagRecord Record(std::uint8_t last) { return {{0xE2, 0x00, 0x00, last, 0x5A}}; }

std::string SelectedEpc(const TagTablePage& page) {
  const QModelIndexList rows = page.TagView->selectionModel()->selectedRows();
  return rows.size() == 1 ? page.Model()->Row(rows[0].row()).epc : std::string("(none)");
}

TEST(TagTablePage, SelectionStaysOnItsTagAsTagsComeInAndTheOrderChanges) {
  TagTablePage page;
  page.resize(600, 400);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  page.AddReads({Record(1), Record(2)});
  page.Refresh();
  QTableView* view = page.TagView;
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(page.Model()->index(0, 0)).center());
  ASSERT_EQ(SelectedEpc(page), "E2000001");
  int resets = 0;
  QObject::connect(page.Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

  page.AddReads({Record(3), Record(2)});
  page.Refresh();
  EXPECT_EQ(page.Model()->rowCount(), 3);
  EXPECT_EQ(SelectedEpc(page), "E2000001") << "a new tag lost the selection";

  // Most reads first (the header clicked twice): the tag read most moves up.
  QHeaderView* header = view->horizontalHeader();
  const int readsAt =
      header->sectionViewportPosition(static_cast<int>(ui::tagtable::Column::Reads)) + 5;
  for (int i = 0; i < 2; ++i)
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(readsAt, 5));
  ASSERT_EQ(page.Model()->Query().column, ui::tagtable::Column::Reads);
  ASSERT_TRUE(page.Model()->Query().descending);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(page.Model()->index(2, 0)).center());
  const std::string chosen = SelectedEpc(page);
  resets = 0;
  page.AddReads({Record(3), Record(3), Record(3), Record(4)});
  page.Refresh();
  EXPECT_EQ(page.Model()->Row(0).epc, "E2000003");
  EXPECT_EQ(page.Model()->rowCount(), 4);
  EXPECT_EQ(SelectedEpc(page), chosen) << "the selection stayed on a place, not on its tag";
  EXPECT_EQ(resets, 0);
}

}  // namespace

namespace {

// The window's own tag table page at the window's own size: the GS1
// identity is in view beside its EPC, wide enough for its text, and the
// times of a tag first seen on an earlier day carry that day.
class TagTableInWindowTest : public WindowTest {};

TEST_F(TagTableInWindowTest, IdentityIsInViewAndEarlierDaysShowTheirDate) {
  OpenWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  TagTablePage& page = *w->TagTable;
  using ui::tagtable::Column;
  using ui::tagtable::WallClock;
  const auto epc = [](std::vector<std::uint8_t> bytes) {
    bytes.push_back(0xC8);  // the byte the reader adds after the EPC
    return reader::TagRecord{bytes};
  };
  const auto sgtin = epc({0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40, 0x00, 0x00, 0x1A, 0x85});
  const auto raw = epc({0xE2, 0x80, 0x11, 0x60, 0x20, 0x00, 0x55, 0xE1, 0xA8, 0xB5, 0x00, 0x1D});
  page.AddReads({sgtin, raw});
  page.Refresh();
  QApplication::processEvents();

  QTableView* view = page.TagView;
  const QFontMetrics metrics(view->font());
  const auto textFits = [&](int row, Column column) {
    const QString text = page.Model()->index(row, static_cast<int>(column)).data().toString();
    return metrics.horizontalAdvance(text) < view->columnWidth(static_cast<int>(column));
  };
  const int identity = static_cast<int>(Column::Identity);
  EXPECT_EQ(page.Model()->index(0, identity).data().toString(), "sgtin:0614141.812345.6789");
  EXPECT_EQ(page.Model()->index(0, identity).data(Qt::ToolTipRole).toString(),
            "urn:epc:id:sgtin:0614141.812345.6789");
  EXPECT_TRUE(textFits(0, Column::Identity));
  EXPECT_TRUE(textFits(0, Column::Epc));
  const int left = view->columnViewportPosition(identity);
  EXPECT_GE(left, 0);
  EXPECT_LE(left + view->columnWidth(identity), view->viewport()->width()) << "off-screen";
  // The scroll bar's far end shows the last column whole, at the view's
  // right edge: the columns keep their widths while it moves.
  QScrollBar* bar = view->horizontalScrollBar();
  const int last = view->horizontalHeader()->logicalIndex(page.Model()->columnCount() - 1);
  const int lastWidth = view->columnWidth(last);
  bar->setValue(bar->maximum());
  EXPECT_EQ(view->columnViewportPosition(last) + lastWidth, view->viewport()->width());
  EXPECT_EQ(view->columnWidth(last), lastWidth);
  bar->setValue(0);
  EXPECT_EQ(view->columnViewportPosition(static_cast<int>(Column::Epc)), 0);

  // A tag first seen yesterday: its times carry the date, and fit.
  const auto yesterday = WallClock::now() - std::chrono::hours(24);
  page.AddReads({epc({0xE2, 0x00, 0x00, 0x01})}, yesterday);
  page.Refresh();
  const QString firstSeen =
      page.Model()->index(2, static_cast<int>(Column::FirstSeen)).data().toString();
  EXPECT_TRUE(firstSeen.startsWith(QDate::currentDate().addDays(-1).toString("yyyy-MM-dd ")))
      << firstSeen.toStdString();
  EXPECT_TRUE(textFits(2, Column::FirstSeen));
  EXPECT_TRUE(textFits(2, Column::LastSeen));
  const QString today =
      page.Model()->index(0, static_cast<int>(Column::FirstSeen)).data().toString();
  EXPECT_EQ(today.size(), QStringLiteral("00:00:00.000").size()) << today.toStdString();
}

}  // namespace
