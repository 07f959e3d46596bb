// SPDX-License-Identifier: Apache-2.0
// The tag table's refresh touches only what changed: new tags come in as
// new rows and a changed order moves rows, so the row the operator
// selected (by mouse) stays selected on its tag.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

#include "ui/tagtable/tag_table_page.h"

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
