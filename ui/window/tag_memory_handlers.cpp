// SPDX-License-Identifier: Apache-2.0
// The "EPC(GEN 2) Single" page: one tag's EPC, memory read and write.
#include <span>
#include <variant>

#include "reader/session.h"
#include "reader/tag_memory.h"
#include "ui/form_rules/tag_memory_form.h"
#include "ui/widgets/message_box.h"
#include "ui/window/display_text.h"
#include "ui/window/main_window.h"
#include "ui/window/operator_texts.h"
#include "ui/window/reply_cause_text.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;
using reader::WordCount;
using ui::form_rules::ConversionError;
using ui::widgets::DecimalFieldValue;
using ui::widgets::ShowConversionError;
using ui::widgets::ShowMessage;

// Runs the page's three operations: reading a tag's EPC, reading memory words and writing them.
// The memory handlers check their form input first and return before any exchange if it does not
// convert. After the exchange each handler asks ReaderGone before ok(), so a reader that is gone
// ends the handler without the failure message. A write is also recorded through NoteWrite,
// whether confirmed or not, before its message is shown.
void TmainFrm::NoteWrite(reader::Bank bank, int word, const std::vector<std::uint8_t>& data,
                         bool confirmed) {
  constexpr std::size_t kShownBytes = 8;  // the rest would run off the status line
  const QString where = texts::BankWord(static_cast<int>(bank), word);
  const QString all = HexText(data).trimmed();
  // An unconfirmed write names the place but not the data, since the tag's content is not known to
  // match it.
  if (!confirmed) {
    NoteAction(texts::WriteNotConfirmed(where));
    return;
  }
  if (data.size() <= kShownBytes) {
    NoteAction(texts::Wrote(all, where));
    return;
  }
  // Twelve bytes, for example, show as the first eight, an ellipsis and "(12 bytes)".
  const QString head = HexText(std::span(data.data(), kShownBytes)).trimmed();
  NoteAction(texts::Wrote(
      QStringLiteral("%1 %2 (%3 bytes)").arg(head).arg(QChar(0x2026)).arg(data.size()), where));
  // Appended after NoteAction, so the full data lands below whatever tooltip text is there by
  // then.
  StatusLine->setToolTip(StatusLine->toolTip() + QLatin1Char('\n') + texts::Wrote(all, where));
}

void TmainFrm::Identify6CClick() {
  // Cleared before the exchange, so a failed read cannot leave an earlier tag's EPC on display.
  ID6C->clear();
  // A refusal, or a reply too short for the 12 EPC bytes, shows nothing.
  const auto epc = Reader().ReadEpc();
  if (ReaderGone(epc.exchange)) return;
  if (!epc.ok()) {
    ShowMessage(this, texts::kReadFailed, WhyFailed(epc.exchange));
    return;
  }
  ID6C->setText(HexText(epc.value));
  ShowMessage(this, texts::kReadSucceeded);
}

void TmainFrm::Read6CClick() {
  const auto length = DecimalFieldValue(this, Read6CLength->currentText());
  if (!length) return;
  // The length list counts bytes, two to a word.
  const reader::Bank bank = ui::form_rules::BankOfItem(Read6CMem->currentIndex());
  // The address comes from the position in the list, not from its text, so the list's order
  // matters.
  const int word = ui::form_rules::WordAddress(Read6CAddr->currentIndex());
  // Comes after the length check: an unusable length leaves the earlier data in place, a failed
  // read does not.
  Read6CData->clear();
  // A length of 12 bytes asks for 6 words.
  const auto data = Reader().ReadMemory(bank, word, WordCount(*length));
  if (ReaderGone(data.exchange)) return;
  if (!data.ok()) {
    ShowMessage(this, texts::kReadFailed, WhyFailed(data.exchange));
    return;
  }
  Read6CData->setText(HexText(data.value));
  ShowMessage(this, texts::kReadSucceeded);
}

void TmainFrm::Write6CClick() {
  const auto length = DecimalFieldValue(this, Write6CLength->currentText());
  if (!length) return;
  // Holds either the bytes or the conversion error; text that does not parse is reported before
  // anything is sent.
  const ui::form_rules::Converted<std::vector<std::uint8_t>> data =
      ui::form_rules::ParseWriteData(Write6CData->text().toStdString(), *length);
  if (const auto* error = std::get_if<ConversionError>(&data)) {
    ShowConversionError(this, *error);
    return;
  }
  const reader::Bank bank = ui::form_rules::BankOfItem(Write6CMem->currentIndex());
  const int word = ui::form_rules::WordAddress(Write6CAddr->currentIndex());
  // Refers into data, which outlives both the write and the note.
  const auto& bytes = std::get<std::vector<std::uint8_t>>(data);
  const auto written = Reader().WriteMemory(bank, word, bytes);
  if (ReaderGone(written.exchange)) return;
  NoteWrite(bank, word, bytes, written.ok());
  if (written.ok())
    ShowMessage(this, texts::kWriteSucceeded);
  else
    ShowMessage(this, texts::kWriteFailed, WhyFailed(written.exchange));
}
