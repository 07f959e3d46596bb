// SPDX-License-Identifier: Apache-2.0
#pragma once
// The "Tag table" page: one row per distinct tag seen by the inventory
// reads (Poll included), with counts, sightings and read rate; a filter,
// "Reset counts" and "Export CSV…". Reads are counted at once; the view
// catches up in batches (kRefreshMs after new reads, and once a second
// for the rates while the page is shown).
#include <QAbstractTableModel>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <vector>

#include "reader/inventory.h"
#include "reader/round.h"
#include "ui/tagtable/tag_tally.h"

class QDateTime;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace ui::tagtable {

// The tag table's rows: row numbers of the tally in the query's order; the
// numbers shown are read from the tally when the view asks for them.
// Refresh brings it up to the tally touching only what changed: new tags
// go in as inserted rows, a changed order moves the rows (selection and
// scroll position stay), and the numbers repaint what is visible.
class TagTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TagTableModel(const TagTally& tally, QObject* parent = nullptr)
      : QAbstractTableModel(parent), tally_(tally) {}

  void Refresh(MonoClock::time_point now);
  // Starts over (after the tally was reset).
  void Reset();
  TagView Row(int row) const;
  std::vector<TagView> Rows() const;  // as shown
  const tagtable::Query& Query() const { return query_; }
  void SetFilter(const QString& filter);
  // True when the order depends on numbers that change with every read,
  // so that every refresh sorts all rows again.
  bool OrderChangesWithReads() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Clicking a header asks for this; the page then refreshes the rows.
  void sort(int column, Qt::SortOrder order) override;

 signals:
  void QueryChanged();

 private:
  void AddNewRows();
  void Reorder();

  const TagTally& tally_;
  std::vector<std::uint32_t> order_;  // tally rows shown, in the query's order
  std::size_t seen_ = 0;              // tally rows looked at so far
  MonoClock::time_point now_;         // the rates shown are as of then
  bool queryChanged_ = true;
  tagtable::Query query_;
};

class TagTablePage : public QWidget, public reader::RoundSink {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 200;
  static constexpr int kRateTickMs = 1000;

  explicit TagTablePage(QWidget* parent = nullptr);

  // One inventory round, counted as read at its time; always taken.
  bool Take(const reader::Round& round) override;
  // One inventory read's valid records, counted as read at the given time.
  void AddReads(const std::vector<reader::TagRecord>& records,
                WallClock::time_point at = WallClock::now());
  // Brings the view up to the counts now (the timers do this on their own).
  void Refresh();
  // The rows as shown (filter and order) as CSV; false when the file could
  // not be written.
  bool ExportTo(const QString& path);
  void ResetCounts();

  const TagTally& Tally() const { return tally_; }
  TagTableModel* Model() const { return model_; }

  QLineEdit* TagFilter = nullptr;
  QPushButton* ResetCountsButton = nullptr;
  QPushButton* ExportCsv = nullptr;
  QLabel* TagSummary = nullptr;
  QTableView* TagView = nullptr;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Every column as wide as its usual contents; the time columns with room
  // for the date when a tag was first seen on an earlier day.
  void FitColumns(bool withDates);
  void FitDates();
  void ExportClick();
  void ShowSummary();

  TagTally tally_;
  TagTableModel* model_ = nullptr;
  bool datesShown_ = false;
  QDate firstDay_;  // the local day of the earliest read counted
  // A refresh that sorts every row waits this long at least after the last
  // one, a few times what that one took, so that a big table sorted by a
  // changing column leaves the window time for the operator.
  std::chrono::milliseconds refreshGap_{kRefreshMs};
  QElapsedTimer sinceRefresh_;
  QTimer refresh_;   // one refresh per batch of reads
  QTimer rateTick_;  // rates fall as time passes, while the page is shown
};

// The name "Export CSV…" proposes: "tags-2026-12-16-0712.csv", local date
// and time, so a new export does not overwrite the last one.
QString ExportFileName(const QDateTime& at);

// Adds the page as the last tab, "Tag table", with a little less room
// around every tab caption so that six fit in the width the five reader
// pages need.
TagTablePage* AddTagTablePage(QTabWidget* pages);

}  // namespace ui::tagtable
