// SPDX-License-Identifier: Apache-2.0
// The operator's input while the window waits for a slow reader (the
// virtual reader at 9600 baud): nothing is lost, it takes effect once the
// exchange is over, in the order it came, and a button pressed again and
// again meanwhile counts once. Poll, its mnemonic and the tabs work even
// when Poll leaves the window waiting nearly all the time.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

namespace {

constexpr int kTags = 8;  // about 130 ms a reply at 9600 baud

// Runs input once, from the event loop the window waits in while an
// exchange runs.
class OnceDuringAnExchange {
 public:
  OnceDuringAnExchange(const ui::window::ExchangeRunner& runner, std::function<void()> input)
      : input_(std::move(input)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, &runner] {
      if (done_ || !runner.Running()) return;
      done_ = true;
      input_();
    });
    timer_.start();
  }
  bool Done() const { return done_; }

 private:
  std::function<void()> input_;
  QTimer timer_;
  bool done_ = false;
};

void ClickButton(QWidget* button) {
  // Near the left edge: a check box's click area is its box and caption.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void ClickTab(TmainFrm& w, int index) {
  QTabBar* bar = w.PageControl1->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

class InputDuringExchangeTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartConnected({.paced = true}));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    reader->SetTagCount(kTags);
  }
};

TEST_F(InputDuringExchangeTest, InputDuringAReadTakesEffectAfterItInOrderRepeatsOnce) {
  ClickButton(w->btnRead);
  ASSERT_EQ(w->listData->count(), kTags);
  w->txtMulti->clear();
  ExchangeCounter exchanges(w->Runner());
  const OnceDuringAnExchange input(w->Runner(), [&] {
    QTest::keyClicks(w->txtMulti, "40");
    ClickButton(w->Clear);
    for (int i = 0; i < 3; ++i) ClickButton(w->btnRead);  // impatient
  });
  ClickButton(w->btnRead);
  ASSERT_TRUE(input.Done());
  EXPECT_EQ(w->listData->count(), 2 * kTags) << "input took effect during the exchange";

  ProcessEventsUntil([&] { return exchanges.Count() >= 2 && !w->Runner().Running(); }, 5000);
  ProcessEventsUntil([] { return false; }, 300);
  EXPECT_EQ(w->txtMulti->text(), "40");
  EXPECT_EQ(exchanges.Count(), 2) << "three clicks on Read during one exchange read once";
  // "Clear" came first, so the read after it is all the list holds.
  ASSERT_EQ(w->listData->count(), kTags);
  EXPECT_TRUE(w->listData->item(0)->text().startsWith("NO.1 "));
  EXPECT_TRUE(messages.Messages().isEmpty());
}

// With Poll at 1 ms the window waits for a reply nearly all the time: a
// click on "Poll" or Alt+P during a read still switches it off, and a
// click on a tab still shows that tab.
TEST_F(InputDuringExchangeTest, PollSwitchesOffAndTabsWorkWhilePollingASlowReader) {
  const struct {
    const char* name;
    std::function<void(TmainFrm&)> switchOff;
  } ways[] = {
      {"click", [](TmainFrm& w) { ClickButton(w.btnPoll); }},
      {"Alt+P", [](TmainFrm& w) { QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    w->PageControl1->setCurrentWidget(w->TabSheet5);
    messages.Clear();
    w->txtMulti->setText("1");
    ClickButton(w->btnPoll);
    ASSERT_TRUE(w->Timer1->isActive());
    ExchangeCounter exchanges(w->Runner());
    ProcessEventsUntil([&] { return exchanges.Count() >= 2; }, 5000);
    const OnceDuringAnExchange input(w->Runner(), [&] {
      ClickTab(*w, TmainFrm::kTagTablePage);
      way.switchOff(*w);
    });
    ProcessEventsUntil([&] { return input.Done() && !w->Timer1->isActive(); }, 5000);
    ASSERT_TRUE(input.Done());
    EXPECT_FALSE(w->Timer1->isActive()) << "Poll is still on";
    EXPECT_FALSE(w->btnPoll->isChecked());
    EXPECT_EQ(w->PageControl1->currentIndex(), TmainFrm::kTagTablePage);

    ProcessEventsUntil([&] { return !w->Runner().Running(); }, 3000);
    const int count = exchanges.Count();
    ProcessEventsUntil([] { return false; }, 300);
    EXPECT_EQ(exchanges.Count(), count) << "reads go on after Poll was switched off";
    EXPECT_TRUE(messages.Messages().isEmpty());
  }
}

}  // namespace
