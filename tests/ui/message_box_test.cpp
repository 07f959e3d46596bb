// SPDX-License-Identifier: Apache-2.0
// The message seam and the field conversions that report through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/widgets/message_box.h"
#include "window_support.h"

using ui::widgets::DecimalFieldValue;
using ui::widgets::HexFieldValue;
using ui::widgets::MessageCapture;
using ui::widgets::ShowMessage;

namespace {

// A text that converts gives its value and no message; one that does not gives an empty optional
// and one message. 300 shows that a decimal field is not held to one byte.
TEST(Messages, ConversionFailureIsReportedOnce) {
  MessageCapture messages;
  EXPECT_EQ(DecimalFieldValue(nullptr, "300"), 300);
  EXPECT_EQ(HexFieldValue(nullptr, "ff"), 0xFF);
  EXPECT_TRUE(messages.Messages().isEmpty());

  EXPECT_FALSE(DecimalFieldValue(nullptr, "9x").has_value());
  EXPECT_FALSE(HexFieldValue(nullptr, "").has_value());
  // The hex conversion quotes its text with a "$" in front, so the empty field appears as '$'.
  EXPECT_EQ(messages.Messages(),
            (QStringList{"'9x' is not a valid integer value", "'$' is not a valid integer value"}));
}

// The innermost capture takes the message. The outer list ends as just "b", so "a" was not passed
// on to it, and it takes over again once the inner one is destroyed.
TEST(Messages, CapturesNestAndRestore) {
  MessageCapture outer;
  {
    MessageCapture inner;
    ShowMessage(nullptr, "a");
    EXPECT_EQ(inner.Messages(), QStringList{"a"});
  }
  ShowMessage(nullptr, "b");
  EXPECT_EQ(outer.Messages(), QStringList{"b"});
}

// Typed text echoed in a message ("'<b>12</b>' is not a valid integer
// value") must show as typed, not as markup.
TEST(Messages, BoxShowsTheTextAsPlainText) {
  const QString text = "'<b>12</b>' is not a valid integer value";
  QString shown;
  // Starts as a format other than the expected one, so the check fails if no box was ever found.
  Qt::TextFormat format = Qt::AutoText;
  int buttons = 0;
  QTimer closer;
  // ShowMessage blocks until the box closes, so the box is read and accepted from a timer that
  // runs in the box's own event loop.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (!box || !box->isVisible()) continue;
      shown = box->text();
      format = box->textFormat();
      buttons = static_cast<int>(box->buttons().size());
      box->accept();
    }
  });
  closer.start(20);
  ShowMessage(nullptr, text);
  EXPECT_EQ(shown, text);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(buttons, 1);
}

}  // namespace
