// SPDX-License-Identifier: Apache-2.0
// The "EPC(GEN2)  Multi" page against the paced virtual reader: what "Read"
// lists, the numbering, "Clear" and "Poll".
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"
#include "wire/hex_text.h"
using wire::HexBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kInventoryFrame = {0x7C, 0x01, 0x00, 0x11, 0x32, 0x00, 0x40};
constexpr int kShortReplyLimitMs = 300;  // for the faults that leave no reply

QStringList ListLines(const TmainFrm& w) {
  QStringList lines;
  for (int i = 0; i < w.listData->count(); ++i) lines << w.listData->item(i)->text();
  return lines;
}

class InventoryPageTest : public WindowTest {
 protected:
  void SetUp() override { StartConnected({.paced = true}); }  // records trickle in at line rate

  // "NO.<number>", two blanks, then the tag's EPC as pairs; the record's
  // signal byte follows as one more pair.
  QString ExpectedStart(int number, int tag) const {
    const Bytes bank = reader->Bank(tag, sim::kEpcBank);
    return QString("NO.%1 ").arg(number) +
           QString::fromStdString(HexBytes(bank.data() + sim::kEpcOffset, sim::kEpcBytes));
  }
  void ExpectListed(const QStringList& lines, int firstNumber, int tags) const {
    ASSERT_EQ(lines.size(), tags);
    for (int i = 0; i < tags; ++i) {
      SCOPED_TRACE(lines[i].toStdString());
      EXPECT_TRUE(lines[i].startsWith(ExpectedStart(firstNumber + i, i)));
      EXPECT_EQ(lines[i].size(), ExpectedStart(firstNumber + i, i).size() + 3);
    }
  }
};

TEST_F(InventoryPageTest, ReadListsExactlyTheTagsInTheField) {
  // 20 records of 14 bytes take about 300 ms on the line: all of them must
  // be waited for, none listed as zeros.
  reader->SetTagCount(20);
  w->btnRead->click();
  EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kInventoryFrame});
  ExpectListed(ListLines(*w), 1, 20);
  EXPECT_FALSE(ListLines(*w).join('\n').contains(" 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_TRUE(messages.Messages().isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
}

TEST_F(InventoryPageTest, NumberingRunsOnUntilClearOrShow) {
  reader->SetTagCount(2);
  w->btnRead->click();
  w->btnRead->click();
  EXPECT_EQ(w->ListedTagCount, 4);
  const QStringList lines = ListLines(*w);
  ExpectListed(lines.mid(2), 3, 2);

  w->Clear->click();
  EXPECT_EQ(w->listData->count(), 0);
  w->btnRead->click();
  ExpectListed(ListLines(*w), 1, 2);

  w->show();  // showing the window resets the list too
  EXPECT_EQ(w->listData->count(), 0);
  EXPECT_EQ(w->ListedTagCount, 0);
}

TEST_F(InventoryPageTest, NoTagsFailuresAndRefusalsListNothing) {
  SerialPort->SetReplyLimitForTesting(kShortReplyLimitMs);
  const struct {
    sim::Fault fault;
    int tags;
  } cases[] = {{sim::Fault::None, 0}, {sim::Fault::Status01, 3}, {sim::Fault::NoReply, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(sim::FaultName(c.fault) + " tags " + std::to_string(c.tags));
    reader->SetFault(c.fault);
    reader->SetTagCount(c.tags);
    reader->ClearReceived();
    w->btnRead->click();
    EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kInventoryFrame});
    EXPECT_EQ(w->listData->count(), 0);
    EXPECT_EQ(w->ListedTagCount, 0);
    EXPECT_TRUE(messages.Messages().isEmpty());
  }
}

TEST_F(InventoryPageTest, PollListsOnEachTickUntilUnchecked) {
  reader->SetTagCount(2);
  w->txtMulti->setText("20");
  w->btnPoll->click();
  ASSERT_TRUE(w->btnPoll->isChecked());
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_EQ(w->Timer1->interval(), 20);

  ProcessEventsUntil([&] { return w->listData->count() >= 6; }, 5000);
  ASSERT_GE(w->listData->count(), 6) << "three polls within 5 s";

  w->btnPoll->click();
  EXPECT_FALSE(w->Timer1->isActive());
  const int listed = w->listData->count();
  ProcessEventsUntil([] { return false; }, 200);
  EXPECT_EQ(w->listData->count(), listed) << "no reads after unchecking";
  // Every poll read the whole field, numbered on.
  ASSERT_EQ(listed % 2, 0);
  EXPECT_EQ(static_cast<int>(reader->ReceivedFrames().size()), listed / 2);
  ExpectListed(ListLines(*w).mid(listed - 2), listed - 1, 2);
  EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(InventoryPageTest, PollIntervalFromTheBox) {
  // A window timer of interval 0 never fires: 0 or below leaves "Poll"
  // checked with no reads, even when a poll was running before.
  const struct {
    const char* text;
    const char* textAfter;
    int interval;  // 0: the timer does not run
  } cases[] = {
      {"", "500", 500},  // an empty box is the default
      {"250", "250", 250},
      {"0", "0", 0},
      {"-5", "-5", 0},
  };
  for (bool wasPolling : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (wasPolling ? " while polling" : ""));
      w->btnPoll->setChecked(false);
      w->Timer1->stop();
      if (wasPolling) {
        w->txtMulti->setText("300");
        w->btnPoll->click();
        w->btnPoll->setChecked(false);
      }
      w->txtMulti->setText(c.text);
      w->btnPoll->click();
      EXPECT_EQ(w->txtMulti->text(), c.textAfter);
      EXPECT_TRUE(w->btnPoll->isChecked());
      EXPECT_EQ(w->Timer1->isActive(), c.interval > 0);
      if (c.interval > 0) {
        EXPECT_EQ(w->Timer1->interval(), c.interval);
      }
    }
  }
  w->Timer1->stop();

  // Nothing is read with the box at 0.
  reader->ClearReceived();
  w->txtMulti->setText("0");
  w->btnPoll->setChecked(false);
  w->btnPoll->click();
  ProcessEventsUntil([] { return false; }, 200);
  EXPECT_TRUE(reader->ReceivedFrames().empty());
  EXPECT_EQ(w->listData->count(), 0);
  EXPECT_TRUE(messages.Messages().isEmpty());
}

// A read whose exchange throws must not leave the page unable to read.
TEST_F(InventoryPageTest, ReadWorksAgainAfterAnExchangeThatThrew) {
  reader->SetTagCount(1);
  {
    struct Unhook {
      ui::window::ExchangeRunner& runner;
      ~Unhook() { runner.SetHookForTesting(nullptr); }
    } unhook{w->Runner()};
    w->Runner().SetHookForTesting(
        [](const CommandFrame&) { throw std::runtime_error("no memory"); });
    EXPECT_THROW(w->btnReadClick(), std::runtime_error);
  }
  w->btnRead->click();
  ExpectListed(ListLines(*w), 1, 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
}

TEST_F(InventoryPageTest, PollWithAnIntervalThatIsNotANumberLeavesTheTimerAsItWas) {
  for (bool running : {false, true}) {
    SCOPED_TRACE(running);
    messages.Clear();
    w->btnPoll->setChecked(false);
    w->Timer1->stop();
    if (running) {
      w->txtMulti->setText("400");
      w->btnPoll->click();
      w->btnPoll->setChecked(false);
    }
    w->txtMulti->setText("1 2");
    w->btnPoll->click();
    EXPECT_EQ(messages.Messages(), QStringList{"'1 2' is not a valid integer value"});
    EXPECT_TRUE(w->btnPoll->isChecked());
    EXPECT_EQ(w->Timer1->isActive(), running);
    if (running) {
      EXPECT_EQ(w->Timer1->interval(), 400);
    }
  }
  w->Timer1->stop();
}

}  // namespace
