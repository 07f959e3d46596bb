// SPDX-License-Identifier: Apache-2.0
// What the window does while it waits for a reply: it keeps painting and
// shows the wait cursor, holds the operator's clicks and keys until the
// wait is over, starts no second exchange from a Poll tick, and puts off a
// close until the wait is over. Against the virtual reader on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <vector>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// Runs probe every 20 ms from the event loop (so, during an exchange,
// from the loop the window waits in).
class Ticker {
 public:
  explicit Ticker(std::function<void()> probe) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, std::move(probe));
    timer_.start();
  }

 private:
  QTimer timer_;
};

void Click(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

class ExchangeWaitTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    w->show();
    // One line listed, so that a "Clear" getting through would show.
    reader->SetTagCount(1);
    w->btnRead->click();
    ASSERT_EQ(w->listData->count(), 1);
    Forget();
  }
};

// One "Read" that waits out the whole 2 s reply limit; meanwhile the
// operator presses Space on "Clear", clicks "Disconnect" and asks the
// window to close: all of it happens once the wait is over.
TEST_F(ExchangeWaitTest, WindowPaintsAndTakesInputAndClosesAfterTheWait) {
  reader->SetFault(sim::Fault::NoReply, 0, 1);
  PaintCounter paints(w->StatusLine);
  w->Clear->setFocus();
  bool sawWaiting = false;
  bool sawWaitCursor = false;
  bool closeAsked = false;
  QElapsedTimer clock;
  const Ticker ticker([&] {
    if (!w->Runner().Running()) return;
    sawWaiting = true;
    w->StatusLine->update();
    if (clock.elapsed() > 300) {
      sawWaitCursor = sawWaitCursor || QApplication::overrideCursor() != nullptr;
      if (!closeAsked) {
        TypeKey(w->Clear, Qt::Key_Space, " ");
        Click(w->DisConnect);
      }
      if (!closeAsked) w->close();
      closeAsked = true;
      EXPECT_TRUE(w->isVisible()) << "closed under the waiting handler";
    }
  });
  clock.start();
  w->btnRead->click();
  ASSERT_GE(clock.elapsed(), 1900) << "the reply limit was waited out";
  ASSERT_TRUE(sawWaiting);

  EXPECT_GE(paints.count, 20) << "painted during the 2 s wait";
  EXPECT_TRUE(sawWaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
  EXPECT_FALSE(w->Connect->isEnabled()) << "a click on Disconnect took effect during the wait";
  EXPECT_EQ(w->listData->count(), 1) << "a key on Clear took effect during the wait";
  EXPECT_EQ(reader->ReceivedFrames().size(), 1u);
  EXPECT_TRUE(SerialPort->IsOpen());

  // The input and the close asked for meanwhile come once the handler has
  // returned.
  ProcessEventsUntil([&] { return !w->isVisible(); }, 2000);
  EXPECT_EQ(w->listData->count(), 0) << "Space on Clear was lost";
  EXPECT_TRUE(w->Connect->isEnabled()) << "the click on Disconnect was lost";
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(SerialPort->IsOpen());
}

// Poll ticks during a long read start no second exchange on top of it; the
// one read they stand for follows as soon as it is over, not a whole
// interval later.
TEST_F(ExchangeWaitTest, PollTickDuringAnExchangeReadsRightAfterIt) {
  SerialPort->SetReplyLimitForTesting(500);
  w->txtMulti->setText("60000");  // no tick of its own within the test
  w->btnPoll->click();
  reader->SetFault(sim::Fault::NoReply, 0, 1);
  ExchangeCounter exchanges(w->Runner());
  int ticks = 0;
  const Ticker ticker([&] {
    if (!w->Runner().Running() || exchanges.Count() != 1) return;  // the long read only
    ++ticks;
    w->Timer1Timer();
  });
  w->btnRead->click();
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(exchanges.Count(), 1) << "a tick started an exchange on top of the running one";

  ProcessEventsUntil([&] { return exchanges.Count() >= 2; }, 2000);
  ProcessEventsUntil([] { return false; }, 100);
  w->btnPoll->click();
  EXPECT_EQ(exchanges.Count(), 2) << "one read for all the ticks during the wait";
  EXPECT_EQ(w->listData->count(), 2);  // the read that timed out listed nothing
}

// A read of its own lists its lines at once; under Poll they come in
// batches, and "Clear" drops the ones still waiting.
TEST_F(ExchangeWaitTest, ClearUnderPollDropsWaitingLines) {
  reader->SetTagCount(2);
  w->txtMulti->setText("1");
  w->btnPoll->click();
  ProcessEventsUntil([&] { return w->listData->count() >= 10; }, 3000);
  w->Clear->click();
  EXPECT_EQ(w->listData->count(), 0);
  ProcessEventsUntil([&] { return w->listData->count() >= 2; }, 3000);
  w->btnPoll->click();
  ASSERT_GE(w->listData->count(), 2);
  EXPECT_TRUE(w->listData->item(0)->text().startsWith("NO.1 "));
  EXPECT_EQ(w->listData->count(), w->ListedTagCount) << "lines left waiting after Poll stopped";
}

}  // namespace
