// SPDX-License-Identifier: Apache-2.0
// The window's frame: pages, start state, and that every control and caption
// is fully visible with the fonts actually installed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <iostream>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/framelog/frame_log_window.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_support.h"

namespace {

// The position of each page matters as well as its name: the loop pairs index i with row i of the
// table, so moving a tab in the window means moving its row here.
TEST(Window, PagesInTabOrder) {
  TmainFrm w;
  const struct {
    const char* name;
    const char* caption;
  } pages[] = {{"TabSheet1", "System setup"},     {"TabSheet2", "EPC(GEN 2) Single"},
               {"TabSheet5", "EPC(GEN2)  Multi"}, {"TabSheet3", "Device Address"},
               {"TabSheet4", "Card Security"},    {"TagTable", "Tag table"}};
  // Fatal on a mismatch, because widget(i) gives null past the last page and the loop would
  // dereference it.
  ASSERT_EQ(w.PageControl1->count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(w.PageControl1->widget(i)->objectName(), pages[i].name);
    EXPECT_EQ(w.PageControl1->tabText(i), pages[i].caption);
  }
  EXPECT_EQ(w.PageControl1->currentIndex(), 0);
  EXPECT_EQ(w.windowTitle(), "Rfid");
}

TEST(Window, StartState) {
  TmainFrm w;
  // Checked while w lives, and fatal since the next line goes through the pointer.
  ASSERT_NE(SerialPort, nullptr);
  EXPECT_FALSE(SerialPort->IsOpen());
  EXPECT_EQ(w.ReaderAddress, 0);

  EXPECT_TRUE(w.Connect->isEnabled());
  // The casts give the braced list one element type, which the range-for needs to deduce it.
  for (QWidget* off : {static_cast<QWidget*>(w.DisConnect), static_cast<QWidget*>(w.ReadPara),
                       static_cast<QWidget*>(w.WritePara), static_cast<QWidget*>(w.DefaultPara)}) {
    EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
  }
  EXPECT_TRUE(w.TabSheet2->isEnabled());
  // COM1 to COM8 first; what else is there follows them, then "Virtual
  // reader" and (no network reader remembered yet) "Network reader…" last.
  ASSERT_GT(w.com_port->count(), 9);
  // More than 9 entries means at least 10, so these eight and the two at the end can't overlap:
  // with exactly 10 they are indexes 0 to 7, 8 and 9.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w.com_port->itemText(i), QString("COM%1").arg(i + 1));
  // Counted from the end, since the number of ports listed in between depends on the machine.
  EXPECT_EQ(w.com_port->itemText(w.com_port->count() - 2), "Virtual reader");
  EXPECT_EQ(w.com_port->itemText(w.com_port->count() - 1),
            QString::fromUtf8("Network reader\u2026"));
  EXPECT_EQ(w.com_port->currentText(), "COM1");
  EXPECT_FALSE(w.com_port->isEditable());

  for (QComboBox* bank : {w.Read6CMem, w.Write6CMem}) {
    ASSERT_EQ(bank->count(), 4);
    EXPECT_EQ(bank->itemText(0), "Reserve");
    EXPECT_EQ(bank->itemText(3), "User Bank");
    EXPECT_EQ(bank->currentText(), "EPC Bank");
  }
  EXPECT_EQ(w.Read6CAddr->currentText(), "1");
  EXPECT_EQ(w.Write6CAddr->currentText(), "1");
  EXPECT_EQ(w.Read6CLength->currentText(), "4");
  EXPECT_EQ(w.Write6CLength->currentText(), "4");

  EXPECT_TRUE(w.SecurityLabel->text().isEmpty());
  EXPECT_FALSE(w.VerNumber->isEnabled());
  EXPECT_EQ(w.VerNumber->text(), "VerNumber");
  EXPECT_EQ(w.edtOldSerialNo1->text(), "edtOldSerialNo1");
  EXPECT_EQ(w.edtOldSerialNo2->text(), "edtOldSerialNo1");

  auto* timer = w.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());

  w.show();
  // isHidden is true for a widget hidden itself, and false for one that is unseen merely because
  // its page is.
  EXPECT_TRUE(w.GroupBox8->isHidden());  // the anti-collision period stays unseen
  EXPECT_NE(w.findChild<QLineEdit*>("IDInterval"), nullptr);
  // isVisibleTo fails if the group or anything between it and the window is hidden, its tab page
  // included.
  EXPECT_TRUE(w.GroupBox10->isVisibleTo(&w));
  EXPECT_TRUE(w.GroupBox7->isVisibleTo(&w));
  EXPECT_TRUE(w.GroupBox11->isVisibleTo(&w));
}

// Width the caption needs beyond the control's own decoration.
int CaptionShortfall(QWidget* widget) {
  // The result is in pixels: above 0 that much is cut off, 0 or less fits. Kinds of widget not
  // handled below give 0.
  const QFontMetrics fm = widget->fontMetrics();
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return 0;
    return fm.horizontalAdvance(label->text()) - label->contentsRect().width();
  }
  // Must come before the QAbstractButton case, which a push button would match too and then be
  // measured by its size hint.
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // Keeps 6 pixels for the button's edges: a 50 pixel caption gives -4 in a button 60 wide, but
    // 1 in one 55 wide.
    return fm.horizontalAdvance(ShownCaption(button->text())) + 6 - button->width();
  }
  if (auto* box = qobject_cast<QAbstractButton*>(widget)) {  // radio and check boxes
    // The size hint already counts the indicator and its gap, so no allowance is added.
    return box->sizeHint().width() - box->width();
  }
  if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    return fm.horizontalAdvance(group->title()) + 16 - group->width();
  }
  return 0;
}

TEST(Window, EveryControlAndCaptionFullyVisible) {
  TmainFrm w;
  w.show();
  // Lets pending layout and show events run before positions are read.
  QApplication::processEvents();
  for (int page = 0; page < w.PageControl1->count(); ++page) {
    QWidget* sheet = w.PageControl1->widget(page);
    // The search goes down through all levels, so the test below keeps just the direct children of
    // the page or of a group box.
    for (QWidget* control : sheet->findChildren<QWidget*>()) {
      if (!control->parentWidget()->inherits("QGroupBox") && control->parentWidget() != sheet) {
        continue;  // inner parts of composite widgets (list viewport, ...)
      }
      const std::string name = control->objectName().toStdString();
      // geometry() is in the parent's coordinates, as is the parent's rect(), so the two compare
      // directly. Touching the edge still counts as inside.
      EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
          << name << " reaches outside its page or group";
      EXPECT_LE(CaptionShortfall(control), 0) << name << " clips its caption";
    }
  }
  // All six tabs fit side by side.
  QTabBar* tabs = w.PageControl1->tabBar();
  // Index 5 is the last of the six tabs; if its right edge fits, so do those before it.
  EXPECT_LE(tabs->tabRect(5).right(), tabs->width());
  EXPECT_LE(CaptionShortfall(w.Label1), 0);
  // With equal limits the user can't enlarge the window to uncover a clipped caption.
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
}

// At this process's font resolution (see the test below for others).
TEST(Window, FrameLogButtonShowsWhole) {
  TmainFrm w;
  w.show();
  QApplication::processEvents();
  const QPushButton* opener = w.FrameLog->Opener;
  EXPECT_GE(opener->height(), opener->sizeHint().height()) << "lower edge cut off";
  EXPECT_GE(opener->width(), opener->sizeHint().width());
  EXPECT_TRUE(w.rect().contains(opener->geometry()));
  EXPECT_EQ(w.StatusLine->geometry().bottom(), opener->geometry().bottom());
  EXPECT_LE(w.StatusLine->sizeHint().height(), w.StatusLine->height());
  // WholeAtCommonFontResolutions searches a child's output for this text up to the comma, so the
  // wording must change in both places.
  std::cout << "device pixel ratio " << w.devicePixelRatioF() << ", logical dpi " << w.logicalDpiY()
            << "\n";
}

// The layout checks once more in child processes at 96 and 120 dpi (the
// resolution is fixed when a program's QApplication starts). Qt 6 shows
// 120 dpi as a device pixel ratio of 1.25 over the same layout.
TEST(Window, WholeAtCommonFontResolutions) {
  // The filter below leaves this test out, so a child never reaches it; the check also skips a run
  // started with the variable already set.
  if (qEnvironmentVariableIsSet("QT_FONT_DPI")) GTEST_SKIP() << "already a child";
  const struct {
    const char* dpi;
    // Written as std::cout prints the ratio: 96 / 96 gives 1, 120 / 96 gives 1.25.
    const char* pixelRatio;
  } resolutions[] = {{"96", "1"}, {"120", "1.25"}};
  for (const auto& r : resolutions) {
    SCOPED_TRACE(r.dpi);
    QProcess child;
    // Starts from this process's environment so that the child keeps its paths, then overrides two
    // variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_FONT_DPI", r.dpi);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Window.FrameLogButtonShowsWhole:Window."
                 "EveryControlAndCaptionFullyVisible:PortListTest.ClosedBoxShowsWholeNames"});
    // Two minutes at most; on failure the QProcess destructor kills a child still running.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 also comes from a filter that matches nothing, so the count shows that all
    // three named tests ran. Change it along with the filter.
    EXPECT_TRUE(output.contains("[  PASSED  ] 3 tests")) << output.toStdString();
    // The comma after the ratio keeps "1" from matching "1.25".
    EXPECT_TRUE(output.contains(QString("device pixel ratio %1,").arg(r.pixelRatio)))
        << output.toStdString();
  }
}

TEST(Window, BannerShowsTheLogo) {
  TmainFrm w;
  EXPECT_FALSE(w.Image1->pixmap().isNull());
  // Scaled contents stretch the picture to the label, so the size checked next is the size shown,
  // whatever the picture's own.
  EXPECT_TRUE(w.Image1->hasScaledContents());
  EXPECT_EQ(w.Image1->size(), QSize(153, 41));
}

}  // namespace
