// SPDX-License-Identifier: Apache-2.0
// The window says why an exchange went wrong in the words uhfctl uses: on
// the line under a failure's fixed text in the message box, on the status
// line and in the frame log. Real clicks against the virtual reader and its
// faults.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "sim/virtual_reader.h"
#include "ui/framelog/frame_log_model.h"
#include "ui/framelog/frame_log_window.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

using ui::framelog::FrameLogModel;

namespace {

constexpr int kLimitMs = 300;  // the failing exchanges wait out this limit

class FailureCausesTest : public WindowTest {
 protected:
  FailureCausesTest() { replyLimitMs = kLimitMs; }

  QString LastLogMeaning() const {
    FrameLogModel* m = w->FrameLog->Model();
    m->Flush();
    if (m->rowCount() == 0) return {};
    return m->index(m->rowCount() - 1, FrameLogModel::kMeaning).data().toString();
  }
};

struct CauseCase {
  const char* name;
  sim::Fault fault;
  int tags;
  int page;                         // the page whose button is clicked
  QPushButton* TmainFrm::*button;   // pressed with the mouse
  const char* message;              // the message box, fixed as always
  std::vector<const char*> status;  // each found on the status line
  const char* detail;               // the box's line under its text ("" for none)
  const char* log;                  // found in the frame log's last row
};

TEST_F(FailureCausesTest, EachCauseIsNamedWhereTheWindowHasNoFixedText) {
  const CauseCase cases[] = {
      {"incomplete identification",
       sim::Fault::CutShort,
       1,
       0,
       &TmainFrm::Connect,
       "Connecting fail!",
       {"last exchange: incomplete reply (20 of 41 bytes) after "},
       "incomplete reply (20 of 41 bytes)",
       "no reply within 300 ms · incomplete reply (20 of 41 bytes)"},
      // The assembler drops a reply whose status byte is 02.
      {"bytes that made no reply",
       sim::Fault::Status02,
       1,
       0,
       &TmainFrm::ReadPara,
       "Fail to read!",
       {"last exchange: bytes arrived but no valid reply after ", " ms: CC ", " 81 02 1C ", " …"},
       "bytes arrived but no valid reply: CC ",
       "no reply within 300 ms · bytes arrived but no valid reply: CC "},
      // Taken as it is, and noted.
      {"bad checksum",
       sim::Fault::WrongChecksum,
       1,
       0,
       &TmainFrm::ReadPara,
       "read successfully!",
       {"last exchange: reply in ", " ms — checksum does not add up; reply taken as it is"},
       "",
       "checksum bad ("},
      {"no tag",
       sim::Fault::None,
       0,
       1,
       &TmainFrm::Identify6C,
       "Fail to read!",
       {"last exchange: reply in ", " ms — no tag in the field (reader status 01)"},
       "no tag in the field (reader status 01)",
       "reply · failed (status 01)"},
      // To a memory read status 01 means either.
      {"memory refused",
       sim::Fault::None,
       0,
       1,
       &TmainFrm::Read6C,
       "Fail to read!",
       {"last exchange: reply in ", " ms — reader status 01: no tag answered, or the words"},
       "reader status 01: no tag answered, or the words are outside the tag's memory or locked",
       "reply · failed (status 01)"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartReader({.tagCount = c.tags, .paced = false}));
    OpenWindow();
    messages.Clear();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    if (c.button != &TmainFrm::Connect) {
      QTest::mouseClick(w->Connect, Qt::LeftButton);
      ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    }
    w->PageControl1->setCurrentIndex(c.page);
    Forget();  // the page's note
    reader->SetFault(c.fault);

    QTest::mouseClick((*w).*c.button, Qt::LeftButton);

    EXPECT_EQ(messages.Messages(), QStringList{c.message});
    ASSERT_EQ(messages.Details().size(), 1);
    if (*c.detail)
      EXPECT_TRUE(messages.Details().first().startsWith(QString::fromUtf8(c.detail)))
          << messages.Details().first().toStdString();
    else
      EXPECT_EQ(messages.Details().first(), "");
    const QString status = w->StatusLine->text();
    for (const char* part : c.status)
      EXPECT_TRUE(status.contains(QString::fromUtf8(part))) << status.toStdString();
    EXPECT_TRUE(LastLogMeaning().contains(QString::fromUtf8(c.log)))
        << LastLogMeaning().toStdString();
  }
}

}  // namespace
