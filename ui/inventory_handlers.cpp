// The "EPC(GEN2)  Multi" page: inventory list, "Clear" and "Poll".
#include <QScopedValueRollback>
#include <QTimer>

#include "link/serial.h"
#include "reader/inventory.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace {

const QString kDefaultPollText = QStringLiteral("500");

// Set while an inventory exchange runs, so a timer tick that gets in (from
// any nested event loop) does not start a second one on top of it.
bool inventoryRunning = false;

}  // namespace

void TmainFrm::btnReadClick() {
  if (inventoryRunning) return;
  bool replied = false;
  {
    // Cleared on every way out, a throwing exchange included.
    const QScopedValueRollback<bool> running(inventoryRunning, true);
    // The exchange waits for all N·R record bytes, not just the length
    // byte's count, so every record that the reader sent is whole.
    replied = RunExchange(BuildInventory(static_cast<std::uint32_t>(ReaderAddress)),
                          ReplyRule::RecordCount);
  }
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
  if (*interval <= 0) {
    // A window timer of interval 0 never fires: "Poll" stays checked and
    // nothing is read, as in the classic tool.
    Timer1->stop();
    return;
  }
  Timer1->setInterval(*interval);
  Timer1->start();
}

void TmainFrm::StopPolling() {
  Timer1->stop();
  btnPoll->setChecked(false);
}

// Each tick is one "Read", while a reader is connected ("Connect reader"
// disabled); a tick that slips in after the connection ended does nothing.
void TmainFrm::Timer1Timer() {
  if (Connect->isEnabled()) return;
  btnReadClick();
}
