// SPDX-License-Identifier: Apache-2.0
#include "ui/tagtable/tag_table_page.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/message_box.h"

namespace ui::tagtable {

namespace {

// Indexed by the number of the Column value, in headerData and FitColumns alike, so the order here
// must follow that enum.
const char* const kHeaders[] = {"EPC",       "Reads",          "First seen",
                                "Last seen", "Reads/s (10 s)", "GS1 identity"};
constexpr int kRowPixels = 18;

const QString kTimeOfDay = QStringLiteral("HH:mm:ss.zzz");
const QString kDayAndTime = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Cuts to whole milliseconds; fromMSecsSinceEpoch gives the result in the local time zone.
QDateTime LocalTime(WallClock::time_point at) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms);
}

// Local time of day with milliseconds for the view, the date before it
// when it is not today's; the export says the whole UTC time.
QString ShownTime(WallClock::time_point at) {
  // The current date is asked for on each call, so a row gains its date once midnight has passed
  // and it is painted again.
  const QDateTime local = LocalTime(at);
  return local.toString(local.date() == QDate::currentDate() ? kTimeOfDay : kDayAndTime);
}

// The GS1 identity as the column shows it: the pure identity without the
// "urn:epc:id:" every one of them starts with; an EPC that is no GS1 key
// has none (its raw form only repeats the EPC). The tool tip is the URI.
const QString kIdPrefix = QStringLiteral("urn:epc:id:");
// "urn:epc:id:sgtin:0614141.812345.6789" is shown as "sgtin:0614141.812345.6789"; a URI with
// another beginning, or an empty one, becomes a dash.
QString ShownIdentity(const std::string& uri) {
  const QString identity = QString::fromStdString(uri);
  return identity.startsWith(kIdPrefix) ? identity.mid(kIdPrefix.size()) : QStringLiteral("—");
}

// Samples as wide as the widest usual contents of the columns.
const QString kEpcSample = QStringLiteral("E2 00 30 16 94 27 00 00 00 00 10 01");
const QString kIdentitySample = QStringLiteral("sgtin:0614141.812345.6789");
const QString kTimeSample = QStringLiteral("00:00:00.000");
const QString kDayAndTimeSample = QStringLiteral("0000-00-00 00:00:00.000");

// The style's own tabs, drawn as it draws them, with less room around the caption.
class NarrowTabStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    // A base style's 24 pixels become 14, while 20 become 12 because of the lower limit. Other
    // metrics pass through untouched.
    return metric == PM_TabBarTabHSpace ? std::max(value - kTrimPixels, kLeastSpace) : value;
  }
  static constexpr int kTrimPixels = 10;
  static constexpr int kLeastSpace = 12;
};

// Puts a space between bytes: "E200" becomes "E2 00". An odd last digit would stand alone, since
// substr stops at the end of the text.
QString Spaced(const std::string& compactHex) {
  QString text;
  for (std::size_t i = 0; i < compactHex.size(); i += 2) {
    if (i) text += QLatin1Char(' ');
    text += QString::fromLatin1(compactHex.substr(i, 2));
  }
  return text;
}

}  // namespace

// The other columns are fixed once a tag has been seen, so there only new tags can change the
// order.
bool TagTableModel::OrderChangesWithReads() const {
  return query_.column == Column::Reads || query_.column == Column::LastSeen ||
         query_.column == Column::Rate;
}

// Must follow the tally's own reset: order_ holds row numbers that no longer exist then, and seen_
// has to return to zero because the tally numbers its rows from the start again.
void TagTableModel::Reset() {
  beginResetModel();
  order_.clear();
  seen_ = 0;
  queryChanged_ = true;
  endResetModel();
}

// Rebuilds everything after a changed query, otherwise adds the new rows, sorts again where reads
// move rows, and announces new numbers. The time is stored first because both the sorting and the
// rates in data() use it.
void TagTableModel::Refresh(MonoClock::time_point now) {
  now_ = now;
  if (queryChanged_) {
    // The operator asked for another filter or order: start over.
    beginResetModel();
    order_ = tally_.Order(query_, now_);
    // All tally rows have now been tested against the filter, so the next AddNewRows starts behind
    // them.
    seen_ = tally_.Distinct();
    queryChanged_ = false;
    endResetModel();
    return;
  }
  AddNewRows();
  if (OrderChangesWithReads()) Reorder();
  // The numbers: the view repaints the rows it shows, whatever the range.
  if (!order_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

// New tags in at their place: at the end (or the top) by first sighting,
// in order by EPC or identity; at the end when the order changes anyway.
void TagTableModel::AddNewRows() {
  if (tally_.Distinct() == seen_) return;
  // The tally appends new tags, so the rows from seen_ on are just the ones not yet tested against
  // the filter.
  std::vector<std::uint32_t> added = tally_.Passing(query_, seen_);
  // Moved on before the test for empty, so that tags the filter refuses are not tested again at
  // every refresh.
  seen_ = tally_.Distinct();
  if (added.empty()) return;
  const int count = static_cast<int>(added.size());
  if (query_.column == Column::FirstSeen && query_.descending) {
    // The newest tag belongs on top: with 2, 1, 0 shown and 3, 4 added, the order becomes 4, 3, 2,
    // 1, 0.
    std::reverse(added.begin(), added.end());
    beginInsertRows({}, 0, count - 1);
    order_.insert(order_.begin(), added.begin(), added.end());
    endInsertRows();
    return;
  }
  // A small batch is put in row by row with a binary search. From 1000 new tags on, it is cheaper
  // to append them all and sort once, as done at the end of this method.
  if (query_.column == Column::Epc && added.size() < 1000) {
    const auto before = [this](std::uint32_t a, std::uint32_t b) {
      return query_.descending ? tally_.EpcAt(b) < tally_.EpcAt(a)
                               : tally_.EpcAt(a) < tally_.EpcAt(b);
    };
    for (std::uint32_t row : added) {
      // The search needs order_ sorted by this same comparison. It is, because a changed column or
      // direction goes through the full rebuild in Refresh and never gets here.
      const auto at = std::lower_bound(order_.begin(), order_.end(), row, before);
      const int place = static_cast<int>(at - order_.begin());
      beginInsertRows({}, place, place);
      order_.insert(at, row);
      endInsertRows();
    }
    return;
  }
  const int first = rowCount();
  beginInsertRows({}, first, first + count - 1);
  order_.insert(order_.end(), added.begin(), added.end());
  endInsertRows();
  // Appended rows are in place already for an ascending first sighting. For the columns that
  // change with reads, Refresh calls Reorder next, so only these two need it here.
  if (query_.column == Column::Epc || query_.column == Column::Identity) Reorder();
}

// Sorts all rows again and moves them as a layout change, carrying the
// selection and the current row with their tags.
void TagTableModel::Reorder() {
  std::vector<std::uint32_t> order = tally_.Order(query_, now_);
  // Most refreshes of a quiet table end here, which spares the view a layout change.
  if (order == order_) return;
  // Has to be sent before the persistent indexes are listed: selection models save their selection
  // as persistent indexes on this signal, and those must be in the list to be moved.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  if (!before.isEmpty()) {
    // Maps a tally row to its new place, -1 if it is not shown. If order_ was 0, 1, 2 and the new
    // order is 2, 0, 1, placeOf is 1, 2, 0, so a selection on row 0 moves to row 1.
    std::vector<int> placeOf(tally_.Distinct(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) placeOf[order[i]] = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
      // The old row number means something only in the old order, so order_ may not be replaced
      // before this loop is done.
      const int place = placeOf[order_[static_cast<std::size_t>(old.row())]];
      after.append(place < 0 ? QModelIndex() : index(place, old.column()));
    }
    changePersistentIndexList(before, after);
  }
  order_ = std::move(order);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Does not check the range: the row must be below rowCount(). The numbers are the tally's present
// ones, but the rate is as of the last Refresh.
TagView TagTableModel::Row(int row) const {
  return tally_.ViewOf(order_[static_cast<std::size_t>(row)], now_);
}

std::vector<TagView> TagTableModel::Rows() const {
  std::vector<TagView> rows;
  for (int i = 0; i < rowCount(); ++i) rows.push_back(Row(i));
  return rows;
}

// The signal reaches the page's Refresh, which rebuilds the rows, so queryChanged_ must be set
// before it is sent.
void TagTableModel::SetFilter(const QString& filter) {
  query_.filter = filter.toStdString();
  queryChanged_ = true;
  emit QueryChanged();
}

int TagTableModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so any valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int TagTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TagTableModel::data(const QModelIndex& index, int role) const {
  // Keeps an index past the end from reaching Row, which does not check.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TagView row = Row(index.row());
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::TextAlignmentRole) {
    return column == Column::Reads || column == Column::Rate
               ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (column) {
    // Columns without a tool tip text of their own show the cell's text there as well.
    case Column::Epc: return Spaced(row.epc);
    case Column::Reads: return QString::number(row.reads);
    case Column::FirstSeen:
      return role == Qt::ToolTipRole ? QString::fromStdString(IsoTime(row.firstSeen))
                                     : ShownTime(row.firstSeen);
    case Column::LastSeen:
      return role == Qt::ToolTipRole ? QString::fromStdString(IsoTime(row.lastSeen))
                                     : ShownTime(row.lastSeen);
    case Column::Rate: return QString::number(row.readsPerSecond, 'f', 1);
    case Column::Identity:
      return role == Qt::ToolTipRole ? QString::fromStdString(row.identity)
                                     : ShownIdentity(row.identity);
  }
  return {};
}

QVariant TagTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeaders[section])
                                                : QVariant();
}

void TagTableModel::sort(int column, Qt::SortOrder order) {
  // Qt uses -1 for no sort column; the query then keeps the order it had.
  if (column < 0 || column >= kColumnCount) return;
  query_.column = static_cast<Column>(column);
  query_.descending = order == Qt::DescendingOrder;
  queryChanged_ = true;
  emit QueryChanged();
}

TagTablePage::TagTablePage(QWidget* parent)
    : QWidget(parent), model_(new TagTableModel(tally_, this)) {
  TagFilter = new QLineEdit(this);
  TagFilter->setObjectName(QStringLiteral("TagFilter"));
  TagFilter->setPlaceholderText(
      QStringLiteral("Filter: part of the EPC or its GS1 identity, or ^E200 for a prefix"));
  TagFilter->setClearButtonEnabled(true);
  ResetCountsButton = new QPushButton(QStringLiteral("Reset counts"), this);
  ResetCountsButton->setObjectName(QStringLiteral("ResetCounts"));
  ExportCsv = new QPushButton(QStringLiteral("Export CSV…"), this);
  ExportCsv->setObjectName(QStringLiteral("ExportCsv"));
  TagSummary = new QLabel(this);
  TagSummary->setObjectName(QStringLiteral("TagSummary"));

  TagView = new QTableView(this);
  TagView->setObjectName(QStringLiteral("TagView"));
  TagView->setModel(model_);
  TagView->setSortingEnabled(true);
  TagView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TagView->setWordWrap(false);
  TagView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  TagView->setAlternatingRowColors(true);
  TagView->verticalHeader()->hide();
  TagView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  TagView->verticalHeader()->setDefaultSectionSize(kRowPixels);
  QHeaderView* header = TagView->horizontalHeader();
  // With sorting enabled the view passes this on to the model's sort, which sets the query's first
  // order. QueryChanged is not connected yet, so no refresh runs during construction.
  header->setSortIndicator(static_cast<int>(Column::FirstSeen), Qt::AscendingOrder);
  // The identity beside its EPC, where the page shows it without
  // scrolling. The columns keep the widths they get here (no section
  // stretches to the view's edge), so that a scroll bar's range stays put.
  header->moveSection(static_cast<int>(Column::Identity), static_cast<int>(Column::Epc) + 1);
  FitColumns(false);

  auto* top = new QHBoxLayout;
  top->addWidget(TagFilter, 1);
  top->addWidget(ResetCountsButton);
  top->addWidget(ExportCsv);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(TagView, 1);
  layout->addWidget(TagSummary);

  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMs);
  rateTick_.setInterval(kRateTickMs);
  // A hidden page is brought up to date when it is shown.
  connect(&refresh_, &QTimer::timeout, this, [this] {
    if (isVisible()) Refresh();
  });
  connect(&rateTick_, &QTimer::timeout, this, [this] {
    // The tick keeps the gap as well: after a refresh that took 500 ms the gap is 2000 ms, so a
    // tick coming one second later is let pass.
    if (tally_.Distinct() > 0 && sinceRefresh_.elapsed() >= refreshGap_.count()) Refresh();
  });
  // Typing in the filter thus runs from textChanged through SetFilter and this signal to Refresh,
  // and a click on a header from sort the same way, without waiting for a timer.
  connect(model_, &TagTableModel::QueryChanged, this, &TagTablePage::Refresh);
  connect(TagFilter, &QLineEdit::textChanged, model_, &TagTableModel::SetFilter);
  connect(ResetCountsButton, &QPushButton::clicked, this, &TagTablePage::ResetCounts);
  connect(ExportCsv, &QPushButton::clicked, this, &TagTablePage::ExportClick);
  ShowSummary();
}

void TagTablePage::FitColumns(bool withDates) {
  const QFontMetrics metrics(TagView->font());
  const QHeaderView* header = TagView->horizontalHeader();
  // Room for the text beside the cell's margins, and for the header's
  // caption with its sort arrow.
  const int margins = 2 * (TagView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 3);
  const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize);
  const auto fit = [&](Column column, const QString& sample) {
    const int caption =
        metrics.horizontalAdvance(QString::fromLatin1(kHeaders[static_cast<int>(column)]));
    // Sections are addressed by their logical number, so moving the identity beside the EPC does
    // not matter here.
    TagView->setColumnWidth(static_cast<int>(column),
                            std::max(metrics.horizontalAdvance(sample), caption + arrow) + margins);
  };
  fit(Column::Epc, kEpcSample);
  fit(Column::Identity, kIdentitySample);
  fit(Column::Reads, QStringLiteral("00000"));
  fit(Column::FirstSeen, withDates ? kDayAndTimeSample : kTimeSample);
  fit(Column::LastSeen, withDates ? kDayAndTimeSample : kTimeSample);
  fit(Column::Rate, QStringLiteral("000.0"));
  // Remembered so that FitDates widens only once and a font change fits the columns in the same
  // state again.
  datesShown_ = withDates;
}

void TagTablePage::FitDates() {
  // The time columns widen once for a date: a read before today (or
  // today's reads once midnight has passed).
  if (!datesShown_ && firstDay_.isValid() && firstDay_ != QDate::currentDate()) FitColumns(true);
}

void TagTablePage::AddReads(const std::vector<reader::TagRecord>& records,
                            WallClock::time_point at) {
  // Goes through Take, so reads from either entry are counted and scheduled alike.
  Take(reader::Round(at, 0, records));
}

// Counts at once but only schedules the view's refresh. An empty round changes nothing and starts
// no timer.
bool TagTablePage::Take(const reader::Round& round) {
  if (round.Tags().empty()) return true;
  tally_.Add(round, MonoClock::now());
  const QDate day = LocalTime(round.At()).date();
  // Keeps the earliest day, as a round may carry an earlier time than those before it.
  if (!firstDay_.isValid() || day < firstDay_) firstDay_ = day;
  FitDates();
  // A timer already running is left alone: starting it again with each round would put the refresh
  // off for as long as reads keep coming.
  if (!refresh_.isActive())
    refresh_.start(model_->OrderChangesWithReads() ? refreshGap_
                                                   : std::chrono::milliseconds(kRefreshMs));
  return true;
}

void TagTablePage::Refresh() {
  // This refresh covers the reads a pending timeout was waiting to show.
  refresh_.stop();
  FitDates();
  const auto start = std::chrono::steady_clock::now();
  model_->Refresh(MonoClock::now());
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // Four times the time taken, but at least kRefreshMs: 30 ms gives 200 ms, 300 ms gives 1200 ms.
  // Sorting a big table thus takes about a fifth of the time at most.
  refreshGap_ = std::max(std::chrono::milliseconds(kRefreshMs), 4 * took);
  sinceRefresh_.start();
  ShowSummary();
}

// The tally goes first and the model right after it, before anything can ask the model for rows
// that are gone. Time columns that were widened for a date stay wide.
void TagTablePage::ResetCounts() {
  tally_.Reset();
  firstDay_ = QDate();
  model_->Reset();
  Refresh();
}

void TagTablePage::ShowSummary() {
  QString text =
      QStringLiteral("%1 distinct tags · %2 reads").arg(tally_.Distinct()).arg(tally_.Reads());
  // The model's row count is current only after its refresh, which is why Refresh calls this last.
  if (!model_->Query().filter.empty())
    text += QStringLiteral(" · %1 shown").arg(model_->rowCount());
  TagSummary->setText(text);
}

QString ExportFileName(const QDateTime& at) {
  return QStringLiteral("tags-%1.csv").arg(at.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

bool TagTablePage::ExportTo(const QString& path) {
  // Asks the tally rather than the model, so reads counted since the last refresh are in the
  // export too.
  const std::string csv = Csv(tally_.View(model_->Query(), MonoClock::now()));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;  // binary: the CRLF stay as they are
  file.write(csv.data(), static_cast<qint64>(csv.size()));
  // QSaveFile writes to a temporary file and replaces the target only here, so a failure leaves an
  // existing file as it was. A failed write above also makes this return false, so its own result
  // needs no test.
  return file.commit();
}

void TagTablePage::ExportClick() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export tag table"),
                                                    ExportFileName(QDateTime::currentDateTime()),
                                                    QStringLiteral("CSV (*.csv)"));
  // The path is empty when the dialog was cancelled.
  if (path.isEmpty()) return;
  if (!ExportTo(path)) widgets::ShowMessage(this, QStringLiteral("Could not write %1").arg(path));
}

void TagTablePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The page takes the window's font once it is one of its pages.
  if (event->type() == QEvent::FontChange) FitColumns(datesShown_);
}

void TagTablePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Before the tick starts, so that sinceRefresh_ is running when the first tick reads it.
  Refresh();
  rateTick_.start();
}

void TagTablePage::hideEvent(QHideEvent* event) {
  // A single refresh_ timeout may still come while hidden; its handler checks isVisible.
  rateTick_.stop();
  QWidget::hideEvent(event);
}

TagTablePage* AddTagTablePage(QTabWidget* pages) {
  // Made without a parent because addTab hands it to the tab widget, which then owns it.
  auto* page = new TagTablePage;
  page->setObjectName(QStringLiteral("TagTable"));
  pages->addTab(page, QStringLiteral("Tag table"));
  QTabBar* bar = pages->tabBar();
  // Built from the style's name, the proxy gets a base style of its own. Given the bar's style
  // object instead, it would take ownership of a style that others use.
  auto* style = new NarrowTabStyle(bar->style()->name());
  // setStyle does not take ownership, so the bar is made the parent to delete the style with it.
  style->setParent(bar);
  bar->setStyle(style);
  return page;
}

}  // namespace ui::tagtable
