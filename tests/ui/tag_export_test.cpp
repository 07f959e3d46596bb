// SPDX-License-Identifier: Apache-2.0
// The tag table's "Export CSV…" and uhfctl's `inventory --unique --csv`
// write one CSV vocabulary: the same header and the same columns, for the
// same tags of the same virtual reader.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/virtual_reader.h"
#include "ui/tagtable/tag_table_page.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

using ui::tagtable::ExportFileName;

#ifdef UHFCTL_PATH
namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// The lines of a text, without their CRLF or LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string RunUhfctl(const std::string& args) {
  std::string out;
  FILE* pipe = ::popen((std::string(UHFCTL_PATH) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

class TagExportTest : public WindowTest {};

TEST_F(TagExportTest, WindowAndUhfctlWriteTheSameColumns) {
  ASSERT_NO_FATAL_FAILURE(StartConnected({.tagCount = 2, .paced = false}));
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->PageControl1->setCurrentIndex(2);
  QTest::mouseClick(w->btnRead, Qt::LeftButton);
  w->PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  ASSERT_EQ(w->TagTable->Tally().Distinct(), 2u);

  // "Export CSV…" proposes a name with the date and time; the dialog then
  // saves where the test says.
  QTemporaryDir dir;
  const QString path = dir.filePath("export.csv");
  QString proposed;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    answer.stop();
    proposed = dialog->selectedFiles().value(0);
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  answer.start();
  QTest::mouseClick(w->TagTable->ExportCsv, Qt::LeftButton);
  answer.stop();
  EXPECT_TRUE(QRegularExpression(R"(/tags-\d{4}-\d\d-\d\d-\d{4}\.csv$)").match(proposed).hasMatch())
      << proposed.toStdString();
  EXPECT_TRUE(proposed.endsWith(ExportFileName(QDateTime::currentDateTime())) ||
              proposed.endsWith(ExportFileName(QDateTime::currentDateTime().addSecs(-60))))
      << "local date and time";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto window = Lines(file.readAll().toStdString());

  // The same reader, one inventory round from uhfctl once the window lets go.
  QTest::mouseClick(w->DisConnect, Qt::LeftButton);
  const auto cli =
      Lines(RunUhfctl("--port " + reader->SlavePath() + " inventory --once --unique --csv"));

  ASSERT_EQ(window.size(), 3u);
  ASSERT_EQ(cli.size(), 3u);
  EXPECT_EQ(window[0], "epc,count,first_seen,last_seen,uri");
  EXPECT_EQ(cli[0], window[0]);
  for (std::size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto a = Split(window[i]), b = Split(cli[i]);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(a[0], b[0]) << "epc";
    EXPECT_EQ(a[1], b[1]) << "count";
    EXPECT_EQ(a[2].size(), b[2].size()) << "first_seen in the same form";
    EXPECT_EQ(a[4], b[4]) << "uri";
  }
}

}  // namespace
#endif  // UHFCTL_PATH
