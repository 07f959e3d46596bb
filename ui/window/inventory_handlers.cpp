// SPDX-License-Identifier: Apache-2.0
// The "EPC(GEN2)  Multi" page: inventory list, "Clear" and "Poll".
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTimer>

#include "reader/session.h"
#include "ui/tagtable/tag_table_page.h"
#include "ui/widgets/batched_list.h"
#include "ui/widgets/message_box.h"
#include "ui/window/display_text.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "ui/window/tag_list_sink.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;
using ui::widgets::DecimalFieldValue;

namespace {

const QString kDefaultPollText = QStringLiteral("500");

}  // namespace

void TmainFrm::btnReadClick() {
  if (poll_.reading) return;
  reader::Outcome<std::vector<reader::TagRecord>> records;
  {
    // Cleared on every way out, a throwing exchange included.
    const QScopedValueRollback<bool> running(poll_.reading, true);
    // The exchange waits for all N·R record bytes and the checksum, so
    // every record that the reader sent is whole.
    records = Reader().Inventory();
  }
  // A failure or a refusal lists nothing and says nothing: polling would
  // pile the messages up.
  if (ReaderGone(records.exchange)) return;
  if (!records.ok()) return;
  // The round to the tag table and the list, each EPC in hexadecimal once.
  const reader::Round round(reader::WallClock::now(), Reader().Address(), std::move(records.value));
  TagListSink list(*TagLines, ListedTagCount);
  reader::RoundSink* const sinks[] = {TagTable, &list};
  for (reader::RoundSink* sink : sinks) sink->Take(round);
  // A read of its own shows its lines at once; Poll's go in per batch,
  // laid out after the next read's command has gone.
  if (poll_.forPoll)
    TagLines->FlushSoonIfDue();
  else
    TagLines->Flush();
}

// Also the list reset run whenever the window is shown (FormShow).
void TmainFrm::ClearClick() {
  ListedTagCount = 0;
  TagLines->Clear();
}

void TmainFrm::btnPollClick() {
  if (!btnPoll->isChecked()) {
    Timer1->stop();
    TagLines->Flush();
    return;
  }
  if (txtMulti->text().isEmpty()) txtMulti->setText(kDefaultPollText);
  const auto interval = DecimalFieldValue(this, txtMulti->text());
  if (!interval) return;  // box stays checked, timer as it was
  if (*interval <= 0) {
    // Interval 0 or below means "no reads": "Poll" stays checked, so the
    // operator sees the choice, and only a positive interval reads.
    Timer1->stop();
    return;
  }
  Timer1->setInterval(*interval);
  Timer1->start();
}

void TmainFrm::StopPolling() {
  Timer1->stop();
  btnPoll->setChecked(false);
  TagLines->Flush();
}

// Each tick is one "Read", while a reader is connected ("Connect reader"
// disabled); a tick that slips in after the connection ended does nothing.
// A tick during an exchange (the window keeps running its timers while it
// waits) starts no second one; the read it stands for follows as soon as
// the exchange is over, as when a read takes longer than the interval.
// That read owed is queued ahead of the paints and layouts the read left
// behind, so its command goes before the window lays out what was listed;
// but it is queued, not run in a loop here: the event loop gets control
// between reads, so input, the other timers and whoever runs the loop are
// never shut out by a reader that is always as slow as the interval.
void TmainFrm::Timer1Timer() {
  if (Connect->isEnabled()) return;
  const auto readWhenOver = [this] {
    runner_->WhenNoExchange(this, [this] {
      if (poll_.readOwed && Timer1->isActive()) Timer1Timer();
    });
  };
  if (runner_->Running()) {
    if (!poll_.readOwed) {
      poll_.readOwed = true;
      if (!poll_.forPoll) readWhenOver();  // a Poll read queues it itself (below)
    }
    return;
  }
  poll_.readOwed = false;  // this read is the one owed
  QElapsedTimer sinceRead;
  sinceRead.start();
  {
    const QScopedValueRollback<bool> forPoll(poll_.forPoll, true);
    btnReadClick();
  }
  // The window timer does not tick while its own handler waits: a read
  // as long as the interval owes the next one too.
  if (sinceRead.elapsed() >= Timer1->interval()) poll_.readOwed = true;
  if (poll_.readOwed) readWhenOver();
}
