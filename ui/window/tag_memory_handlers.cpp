// The "EPC(GEN 2) Single" page: one tag's EPC, memory read and write.
#include <span>
#include <variant>

#include "reader/session.h"
#include "reader/tag_memory.h"
#include "ui/window/display_text.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "ui/widgets/message_box.h"
#include "ui/window/operator_texts.h"

void TmainFrm::NoteWrite(const MemoryWrite& write, bool confirmed) {
  constexpr std::size_t kShownBytes = 8;  // the rest would run off the status line
  const QString where = texts::BankWord(write.bank, write.wordAddress);
  const QString all = HexText(write.data).trimmed();
  if (!confirmed) {
    NoteAction(texts::WriteNotConfirmed(where));
    return;
  }
  if (write.data.size() <= kShownBytes) {
    NoteAction(texts::Wrote(all, where));
    return;
  }
  const QString head = HexText(std::span(write.data.data(), kShownBytes)).trimmed();
  NoteAction(texts::Wrote(
      QStringLiteral("%1 %2 (%3 bytes)").arg(head).arg(QChar(0x2026)).arg(write.data.size()),
      where));
  StatusLine->setToolTip(StatusLine->toolTip() + QLatin1Char('\n') + texts::Wrote(all, where));
}

void TmainFrm::Identify6CClick() {
  const CommandFrame frame = BuildEpcRead(static_cast<std::uint32_t>(ReaderAddress));
  ID6C->clear();
  // A refusal, or a reply too short for the 12 EPC bytes, shows nothing.
  const exchange::Result result = RunExchange(frame);
  if (ReaderGone(result)) return;
  const auto epc = reader::EpcFrom(result);
  if (!epc.ok()) {
    ShowMessage(this, texts::kReadFailed);
    return;
  }
  ID6C->setText(HexText(epc.value));
  ShowMessage(this, texts::kReadSucceeded);
}

void TmainFrm::Read6CClick() {
  const auto length = DecimalFieldValue(this, Read6CLength->currentText());
  if (!length) return;
  const CommandFrame frame =
      BuildMemoryRead(static_cast<std::uint32_t>(ReaderAddress), Read6CMem->currentIndex(),
                      Read6CAddr->currentIndex(), *length);
  Read6CData->clear();
  const exchange::Result result = RunExchange(frame);
  if (ReaderGone(result)) return;
  const auto data = reader::MemoryFrom(result, *length);
  if (!data.ok()) {
    ShowMessage(this, texts::kReadFailed);
    return;
  }
  Read6CData->setText(HexText(data.value));
  ShowMessage(this, texts::kReadSucceeded);
}

void TmainFrm::Write6CClick() {
  const auto length = DecimalFieldValue(this, Write6CLength->currentText());
  if (!length) return;
  const Converted<CommandFrame> frame =
      BuildMemoryWrite(static_cast<std::uint32_t>(ReaderAddress), Write6CMem->currentIndex(),
                       Write6CAddr->currentIndex(), *length, Write6CData->text().toStdString());
  if (const auto* error = std::get_if<ConversionError>(&frame)) {
    ShowConversionError(this, *error);
    return;
  }
  const exchange::Result result = RunExchange(std::get<CommandFrame>(frame));
  if (ReaderGone(result)) return;
  const bool written = reader::AcceptedFrom(result).ok();
  NoteWrite(MemoryWriteIn(std::get<CommandFrame>(frame)), written);
  ShowMessage(this, written ? texts::kWriteSucceeded : texts::kWriteFailed);
}
