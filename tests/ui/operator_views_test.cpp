// SPDX-License-Identifier: Apache-2.0
// The frame log and the tag table in the window, against the virtual reader:
// what they record, their bounds, the batching under Poll, saving and export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <sstream>
#include <thread>

#include "link/serial.h"
#include "link/trace_writer.h"
#include "sim/virtual_reader.h"
#include "ui/framelog/frame_log_model.h"
#include "ui/framelog/frame_log_window.h"
#include "ui/tagtable/tag_table_page.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"
#include "wire/hex_text.h"
using wire::HexBytes;

using ui::framelog::FrameLogModel;
using ui::tagtable::TagTableModel;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A command event whose frame carries its number in bytes 1..3.
exchange::TapEvent Numbered(int n, Bytes& storage) {
  // The number goes in high byte first: 60,000 is 0xEA60, giving 00 EA 60. Three bytes are enough
  // for the largest number used here, 300,999. The caller owns the storage, so the bytes outlast
  // this function.
  storage = {0x7C,
             static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 8),
             static_cast<std::uint8_t>(n),
             0x32,
             0x00,
             0x00};
  exchange::TapEvent e;
  e.at = exchange::Clock::now();
  e.bytes = storage;
  return e;
}

int NumberOf(const dissect::FrameRow& row) {
  // The inverse of Numbered: 00 EA 60 gives 60,000 again.
  return row.bytes[1] << 16 | row.bytes[2] << 8 | row.bytes[3];
}

// Flush ends a batch by hand, so the test decides how many rows reach the model at once. The
// numbers in the first and last row then show which rows were dropped.
TEST(FrameLogModel, KeepsTheNewestHundredThousandRows) {
  FrameLogModel model;
  Bytes storage;
  // Two batches, the second pushing the oldest out; then one larger than the ring.
  for (int n = 0; n < 60'000; ++n) model.OnFrame(Numbered(n, storage));
  model.Flush();
  for (int n = 60'000; n < 101'000; ++n) model.OnFrame(Numbered(n, storage));
  model.Flush();
  // 101,000 rows went in and 100,000 fit, so numbers 0 to 999 are gone and the last row holds
  // 100,999.
  ASSERT_EQ(model.rowCount(), 100'000);
  EXPECT_EQ(NumberOf(model.Row(0)), 1'000) << "the oldest 1000 are gone";
  EXPECT_EQ(NumberOf(model.Row(99'999)), 100'999);

  // One batch of 101,000 rows, numbered 200,000 to 300,999. Its own first 1,000 must be dropped as
  // well as everything stored earlier, which leaves 201,000 in front.
  for (int n = 0; n < 101'000; ++n) model.OnFrame(Numbered(200'000 + n, storage));
  model.Flush();
  ASSERT_EQ(model.rowCount(), 100'000);
  EXPECT_EQ(NumberOf(model.Row(0)), 201'000);
  EXPECT_EQ(NumberOf(model.Row(99'999)), 300'999);
}

TEST(FrameLogModel, TakesFramesFromAnyThreadInBatchesPausesAndClears) {
  FrameLogModel model;
  int inserts = 0;
  // Counts insert signals, not rows: 500 frames taken as one batch must raise it once.
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  std::thread worker([&] {
    Bytes storage;
    for (int n = 0; n < 500; ++n) model.OnFrame(Numbered(n, storage));
  });
  // With the worker finished, all 500 frames have been handed over, but this thread has not run
  // its event loop yet, so the model must still be empty.
  worker.join();
  EXPECT_EQ(model.rowCount(), 0) << "nothing before the window thread takes them";
  ProcessEventsUntil([&] { return model.rowCount() == 500; }, 5000);
  ASSERT_EQ(model.rowCount(), 500);
  EXPECT_EQ(inserts, 1) << "one view update for the batch";
  // The batch keeps the order in which the frames came.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(NumberOf(model.Row(i)), i);

  Bytes storage;
  model.SetPaused(true);
  // Frames that arrive during a pause are dropped, not held back: the Flush that follows finds
  // nothing to add.
  model.OnFrame(Numbered(7, storage));
  model.Flush();
  EXPECT_EQ(model.rowCount(), 500) << "paused: not recorded";
  model.SetPaused(false);
  // Frame 8 is still pending when Clear runs. If Clear removed only the rows already shown, the
  // next Flush would bring it back.
  model.OnFrame(Numbered(8, storage));
  model.Clear();
  model.Flush();
  EXPECT_EQ(model.rowCount(), 0) << "clear drops the pending rows too";
}

class OperatorViewsTest : public WindowTest {
 protected:
  // Returns one column as displayed, top to bottom. It flushes first, so frames still waiting for
  // their batch are included and callers need not run the event loop.
  QStringList LogColumn(int column) const {
    FrameLogModel* m = w->FrameLog->Model();
    m->Flush();
    QStringList cells;
    for (int r = 0; r < m->rowCount(); ++r) cells << m->index(r, column).data().toString();
    return cells;
  }
};

TEST_F(OperatorViewsTest, LogShowsEveryFrameDecodedFromTheConnect) {
  StartReader({.paced = false});
  OpenWindow();
  // A short limit keeps the unanswered command quick; its value returns in the "no reply within
  // 300 ms" row.
  SerialPort->SetReplyLimitForTesting(300);
  w->Connect->click();
  w->ReadPara->click();
  reader->SetFault(sim::Fault::NoReply);
  w->ReadPara->click();
  reader->ClearFault();

  const QStringList meaning = LogColumn(FrameLogModel::kMeaning);
  // Three commands make two rows each: the connect's identify with its reply, the first parameter
  // read with its reply, and the second read with a note in place of the reply.
  ASSERT_EQ(meaning.size(), 6) << meaning.join('\n').toStdString();
  EXPECT_EQ(meaning[0], "identify · broadcast · checksum ok");
  // Only the start is compared, because the round trip time differs from run to run.
  EXPECT_TRUE(
      meaning[1].startsWith("reply · ok · version V1.02 · address 1 · checksum ok · "
                            "round trip "))
      << meaning[1].toStdString();
  EXPECT_EQ(meaning[2], "parameters read · checksum ok");
  EXPECT_TRUE(meaning[3].contains("password **** · checksum ok")) << meaning[3].toStdString();
  EXPECT_EQ(meaning[5], "no reply within 300 ms");
  EXPECT_EQ(LogColumn(FrameLogModel::kDirection),
            (QStringList{"cmd", "rep", "cmd", "rep", "cmd", "---"}));
  EXPECT_EQ(LogColumn(FrameLogModel::kTime)[0], "0.000") << "times count from the connect";
  // The note is written after the full reply limit has passed, so its time since the connect is at
  // least 300 ms.
  EXPECT_GE(LogColumn(FrameLogModel::kTime)[5].toDouble(), 300.0);

  // The password bytes stay masked until revealed; the toggle starts off.
  EXPECT_FALSE(w->FrameLog->RevealSecrets->isChecked());
  EXPECT_TRUE(LogColumn(FrameLogModel::kBytes)[3].contains("** **"));
  // Revealing also applies to rows already logged: the same row 3 is read again and must now show
  // its bytes.
  w->FrameLog->RevealSecrets->click();
  EXPECT_FALSE(LogColumn(FrameLogModel::kBytes)[3].contains("**"));
  EXPECT_FALSE(LogColumn(FrameLogModel::kMeaning)[3].contains("****"));

  // The toggle was left on in the window before, so finding it off shows that the choice is not
  // carried over.
  OpenWindow();
  EXPECT_FALSE(w->FrameLog->RevealSecrets->isChecked()) << "off at every start";
  EXPECT_FALSE(w->FrameLog->Model()->RevealSecrets());
}

TEST_F(OperatorViewsTest, SavedLogReadsAsTheTraceAndCopyTakesTheSelectedRows) {
  StartReader({.paced = false});
  OpenWindow();
  std::ostringstream trace;
  exchange::TraceWriter writer(trace);
  // Attached before the connect, so the trace and the window's log receive the same exchanges from
  // the first frame on.
  SerialPort->AddTap(&writer);
  SerialPort->SetReplyLimitForTesting(300);
  ASSERT_NO_FATAL_FAILURE(ConnectReader());
  w->WritePara->click();  // the password goes out masked
  reader->SetTagCount(2);
  w->PageControl1->setCurrentIndex(2);
  messages.Clear();
  w->btnRead->click();
  reader->SetFault(sim::Fault::NoReply);
  w->btnRead->click();
  // The writer is a local, so it is taken off the port before it goes out of scope.
  SerialPort->RemoveTap(&writer);

  QTemporaryDir dir;
  const QString path = dir.filePath("frames.log");
  ASSERT_TRUE(w->FrameLog->SaveTo(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString saved = QString::fromUtf8(file.readAll());
  // The first ten characters of a line are its time stamp. They are cut off because the two logs
  // need not agree on times, only on what follows.
  auto bodies = [](const QString& text) {
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.mid(10);  // after the stamp
    return lines;
  };
  EXPECT_EQ(bodies(saved), bodies(QString::fromStdString(trace.str())));
  EXPECT_TRUE(saved.contains(" ** ** ")) << saved.toStdString();
  // Connect, save, an answered read and an unanswered one, at two lines each.
  EXPECT_EQ(bodies(saved).size(), 8);  // four exchanges, the last one a note

  // Copy: the selected rows, their columns separated by tabs.
  w->FrameLog->ShowAndRaise();
  // Row 0 is the connect's identify command at time zero, so the copied text is the same on every
  // run and can be compared whole.
  w->FrameLog->Table->selectRow(0);
  w->FrameLog->Copy->click();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "0.000\tcmd\t7C FF FF 82 32 00 D2\tidentify · broadcast · checksum ok\n");
}

TEST_F(OperatorViewsTest, LogWindowKeepsItsPlaceAndTheMainWindowItsSize) {
  OpenWindow();
  const QSize mainSize = w->size();
  EXPECT_FALSE(w->FrameLog->isVisible());
  w->show();
  w->FrameLog->Opener->click();
  EXPECT_TRUE(w->FrameLog->isVisible());
  EXPECT_TRUE(w->FrameLog->isWindow());
  w->FrameLog->setGeometry(120, 140, 700, 300);
  // Read back, not assumed, since the window system may adjust the geometry it was asked for.
  const QRect placed = w->FrameLog->geometry();
  w->FrameLog->hide();
  EXPECT_EQ(w->size(), mainSize) << "the pages keep their room";
  EXPECT_TRUE(w->StatusLine->geometry().right() < w->FrameLog->Opener->geometry().left());

  // A new window must put its log where the old one was, so the place has to outlive the window.
  OpenWindow();
  w->FrameLog->ShowAndRaise();
  EXPECT_EQ(w->FrameLog->geometry().size(), placed.size());
  EXPECT_EQ(w->FrameLog->geometry().topLeft(), placed.topLeft());
}

// Every inventory read feeds the table and the log, Poll included, and both
// views take the reads in batches, not one update per read.
TEST_F(OperatorViewsTest, ViewsFollowPollInBatches) {
  ASSERT_NO_FATAL_FAILURE(StartConnected({.paced = false}));
  reader->SetTagCount(3);
  w->show();
  w->PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  w->FrameLog->ShowAndRaise();
  int tableUpdates = 0, logUpdates = 0;
  // The table can refresh by a reset or by changed data, so both signals go into one count.
  QObject::connect(w->TagTable->Model(), &QAbstractItemModel::modelReset, [&] { ++tableUpdates; });
  QObject::connect(w->TagTable->Model(), &QAbstractItemModel::dataChanged, [&] { ++tableUpdates; });
  QObject::connect(w->FrameLog->Model(), &QAbstractItemModel::rowsInserted, [&] { ++logUpdates; });
  // The connect has already logged rows; they are subtracted below, which leaves those of the
  // poll.
  const int logRowsBefore = w->FrameLog->Model()->rowCount();

  w->PageControl1->setCurrentIndex(2);
  // Messages from showing page 2 are dropped here, so the check at the end covers just the tag
  // table page and the poll.
  messages.Clear();
  w->PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  w->txtMulti->setText("5");
  w->btnPoll->click();
  // A row the operator selected stays selected while the counts run on.
  ProcessEventsUntil([&] { return w->TagTable->Model()->rowCount() == 3; }, 20000);
  // Selected while the poll is running, so the refreshes that follow have a selection to lose.
  w->TagTable->TagView->selectRow(1);
  // Three tags give three reads per poll, so 60 reads are at least 20 polls, enough to tell
  // batches from single updates.
  ProcessEventsUntil([&] { return w->TagTable->Tally().Reads() >= 60; }, 20000);
  EXPECT_EQ(w->TagTable->TagView->selectionModel()->selectedRows().value(0).row(), 1);
  // The second click stops the poll; the read count is taken after it so that it no longer moves.
  w->btnPoll->click();
  const auto reads = w->TagTable->Tally().Reads();
  ASSERT_GE(reads, 60u);
  // The condition is never met, so this runs the event loop for the whole 300 ms.
  ProcessEventsUntil([] { return false; }, 300);  // the last batches land

  const int polls = static_cast<int>(reads / 3);
  TagTableModel* table = w->TagTable->Model();
  ASSERT_EQ(table->rowCount(), 3);
  for (int tag = 0; tag < 3; ++tag) {
    const Bytes bank = reader->Bank(tag, sim::kEpcBank);
    // HexBytes separates the bytes with blanks while the table's EPC has none, so they are removed
    // before comparing.
    const std::string epc =
        QString::fromStdString(HexBytes(bank.data() + sim::kEpcOffset, sim::kEpcBytes))
            .remove(' ')
            .toStdString();
    EXPECT_EQ(table->Rows()[tag].epc, epc);
    EXPECT_EQ(table->Rows()[tag].reads, static_cast<std::uint64_t>(polls));
  }
  EXPECT_EQ(w->TagTable->TagSummary->text(), QString("3 distinct tags · %1 reads").arg(reads));
  // With 60 reads, 20 polls, fewer than 10 refreshes are allowed.
  EXPECT_LT(tableUpdates, polls / 2) << "the table refreshes per batch";

  const int logRows = w->FrameLog->Model()->rowCount() - logRowsBefore;
  EXPECT_EQ(logRows, 2 * polls) << "one command and one reply per poll";
  // Each insert must bring two rows on average: 20 polls log 40 rows, in at most 20 inserts.
  EXPECT_LE(2 * logUpdates, logRows) << "a command and its reply land together at least";
  EXPECT_TRUE(LogColumn(FrameLogModel::kMeaning)
                  .last()
                  .startsWith("reply · ok · 3 records of 14 bytes · 3 valid · checksum ok"))
      << LogColumn(FrameLogModel::kMeaning).last().toStdString();
  EXPECT_TRUE(messages.Messages().isEmpty());
}

// A small CSV reader after RFC 4180: quoted fields, doubled quotes, CRLF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Starts with one empty row, so rows.back() is valid from the first character on.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. The second quote is
      // skipped so that it does not end the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      // Outside quotes a comma or CRLF ends the field; within quotes both are ordinary text,
      // because the quoted branch comes first.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The closing CRLF opens a row that never gets a field; it is dropped so that the row count
  // equals the number of lines. Empty text gives no rows at all.
  if (rows.back().empty() && field.empty()) rows.pop_back();
  (void)wasQuoted;
  return rows;
}

TEST_F(OperatorViewsTest, TagTableFilterSortResetAndExportRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(StartConnected({.paced = false}));
  reader->SetTagCount(3);
  w->show();
  w->PageControl1->setCurrentIndex(2);
  // Three reads of three tags, then one of a single tag: the counts become 4, 3 and 3, ten in all.
  for (int i = 0; i < 3; ++i) w->btnRead->click();
  reader->SetTagCount(1);
  w->btnRead->click();  // the first tag now has one read more
  w->PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  messages.Clear();
  // Brings the reads into the table now, without waiting for the next batch.
  w->TagTable->Refresh();

  // Clicking "Reads" twice: most reads first.
  w->TagTable->TagView->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
  // A copy, in the sorted order. The export is compared with it index by index, so the file must
  // follow the view's sorting, and the copy stays whole when the filter narrows the model later.
  const auto rows = w->TagTable->Model()->Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].reads, 4u);
  EXPECT_EQ(rows[1].reads, 3u);

  QTemporaryDir dir;
  const QString path = dir.filePath("tags.csv");
  ASSERT_TRUE(w->TagTable->ExportTo(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto csv = ParseCsv(file.readAll().toStdString());
  // The header line and one line for each of the three tags.
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[0], (std::vector<std::string>{"epc", "count", "first_seen", "last_seen", "uri"}));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(csv[i + 1].size(), 5u);
    EXPECT_EQ(csv[i + 1][0], rows[i].epc);
    EXPECT_EQ(csv[i + 1][1], std::to_string(rows[i].reads));
    EXPECT_EQ(csv[i + 1][2], ui::tagtable::IsoTime(rows[i].firstSeen));
    EXPECT_EQ(csv[i + 1][3], ui::tagtable::IsoTime(rows[i].lastSeen));
    EXPECT_EQ(csv[i + 1][4], rows[i].identity);
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(csv[i + 1][3]), Qt::ISODateWithMs).isValid());
  }

  // The filter narrows the view and the export alike.
  const std::string first = rows[0].epc;
  // The EPC is given in lower case with a blank before it, unlike the table's own text, and must
  // still match exactly one row.
  w->TagTable->TagFilter->setText(QString::fromStdString("^ " + first).toLower());
  EXPECT_EQ(w->TagTable->Model()->rowCount(), 1);
  // The filter changes just the "shown" part; the totals still cover all three tags.
  EXPECT_EQ(w->TagTable->TagSummary->text(), "3 distinct tags · 10 reads · 1 shown");
  ASSERT_TRUE(w->TagTable->ExportTo(path));
  // An open QFile cannot be opened again; closing it lets the next open read the new export from
  // its start.
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(ParseCsv(file.readAll().toStdString()).size(), 2u);

  w->TagTable->ResetCountsButton->click();
  EXPECT_EQ(w->TagTable->Model()->rowCount(), 0);
  // The filter is still set after the reset, so the summary keeps its "shown" part.
  EXPECT_EQ(w->TagTable->TagSummary->text(), "0 distinct tags · 0 reads · 0 shown");
  EXPECT_TRUE(messages.Messages().isEmpty()) << "the tag table says no note";
}

// Without a connection the page must still open, stay selected and raise no message.
TEST_F(OperatorViewsTest, TagTableOpensBeforeConnectingWithoutANote) {
  OpenWindow();
  w->PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  EXPECT_EQ(w->PageControl1->currentIndex(), TmainFrm::kTagTablePage);
  EXPECT_EQ(w->PageControl1->tabText(TmainFrm::kTagTablePage), "Tag table");
  EXPECT_TRUE(messages.Messages().isEmpty());
}

}  // namespace
