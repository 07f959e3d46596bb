#pragma once
// The "Tag table" page: one row per distinct tag seen by the inventory
// reads (Poll included), with counts, sightings and read rate; a filter,
// "Reset counts" and "Export CSV…". Reads are counted at once; the view
// catches up in batches (kRefreshMs after new reads, and once a second
// for the rates while the page is shown).
#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "reader/inventory.h"
#include "ui/tag_tally.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

class TagTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TagTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetRows(std::vector<tags::TagView> rows);
  const std::vector<tags::TagView>& Rows() const { return rows_; }
  const tags::Query& Query() const { return query_; }
  void SetFilter(const QString& filter);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Clicking a header asks for this; the page then refreshes the rows.
  void sort(int column, Qt::SortOrder order) override;

 signals:
  void QueryChanged();

 private:
  std::vector<tags::TagView> rows_;
  tags::Query query_;
};

class TagTablePage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 200;
  static constexpr int kRateTickMs = 1000;

  explicit TagTablePage(QWidget* parent = nullptr);

  // One inventory read's valid records, counted now.
  void AddReads(const std::vector<reader::TagRecord>& records);
  // Brings the view up to the counts now (the timers do this on their own).
  void Refresh();
  // The rows as shown (filter and order) as CSV; false when the file could
  // not be written.
  bool ExportTo(const QString& path);
  void ResetCounts();

  const tags::TagTally& Tally() const { return tally_; }
  TagTableModel* Model() const { return model_; }

  QLineEdit* TagFilter = nullptr;
  QPushButton* ResetCountsButton = nullptr;
  QPushButton* ExportCsv = nullptr;
  QLabel* TagSummary = nullptr;
  QTableView* TagView = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ExportClick();
  void ShowSummary();

  tags::TagTally tally_;
  TagTableModel* model_ = nullptr;
  QTimer refresh_;   // one refresh per batch of reads
  QTimer rateTick_;  // rates fall as time passes, while the page is shown
};

// Adds the page as the last tab, "Tag table", with a little less room
// around every tab caption so that six fit in the width the five reader
// pages need.
TagTablePage* AddTagTablePage(QTabWidget* pages);
