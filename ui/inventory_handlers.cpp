// The "EPC(GEN2)  Multi" page: inventory list, "Clear" and "Poll".
#include <QTimer>
#include <algorithm>

#include "link/serial.h"
#include "reader/inventory.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace {

const QString kDefaultPollText = QStringLiteral("500");
// Intervals below this (0 or negative typed) poll as fast as this: the
// timer still fires, and one exchange at a time keeps the window answering
// between reads instead of spinning.
constexpr int kMinPollIntervalMs = 1;

// Set while an inventory exchange runs, so a timer tick that gets in (from
// any nested event loop) does not start a second one on top of it.
bool inventoryRunning = false;

}  // namespace

void TmainFrm::btnReadClick() {
  if (inventoryRunning) return;
  inventoryRunning = true;
  // The exchange waits for all N·R record bytes, not just the length byte's
  // count, so every record that the reader sent is whole.
  const bool replied =
      RunExchange(BuildInventory(static_cast<std::uint32_t>(ReaderAddress)), ReplyRule::RecordCount);
  inventoryRunning = false;
  if (!replied) return;  // no message: polling would pile them up
  const std::vector<std::string> lines =
      ListInventoryRecords(ReplyBytes(), SerialPort->RxCount, ListedTagCount);
  for (const std::string& line : lines) listData->addItem(QString::fromStdString(line));
}

// Also the list reset run whenever the window is shown (FormShow).
void TmainFrm::ClearClick() {
  ListedTagCount = 0;
  listData->clear();
}

void TmainFrm::btnPollClick() {
  if (!btnPoll->isChecked()) {
    Timer1->stop();
    return;
  }
  if (txtMulti->text().isEmpty()) txtMulti->setText(kDefaultPollText);
  const auto interval = DecimalFieldValue(this, txtMulti->text());
  if (!interval) return;  // box stays checked, timer as it was
  Timer1->setInterval(std::max(*interval, kMinPollIntervalMs));
  Timer1->start();
}

// Each tick is one "Read".
void TmainFrm::Timer1Timer() { btnReadClick(); }
