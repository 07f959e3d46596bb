// The "EPC(GEN 2) Single" page: one tag's EPC, memory read and write.
#include <variant>

#include "reader/tag_memory.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace {

// Passes the length explicitly, since a string_view need not end in a null character.
QString Text(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TmainFrm::Identify6CClick() {
  const CommandFrame frame = BuildEpcRead(static_cast<std::uint32_t>(ReaderAddress));
  // Cleared before the exchange, so a failed read cannot leave the previous tag's EPC on show.
  ID6C->clear();
  // The reply is examined only after RunExchange reports success; an incomplete reply counts as a
  // failed read.
  if (!RunExchange(frame) || !EpcReplyComplete(ReplyBytes())) {
    ShowMessage(this, Text(kTagReadFailedText));
    return;
  }
  ID6C->setText(QString::fromStdString(DecodeEpc(ReplyBytes())));
  ShowMessage(this, Text(kTagReadSucceededText));
}

void TmainFrm::Read6CClick() {
  const auto length = DecimalFieldValue(this, Read6CLength->currentText());
  // Without a usable length nothing is sent, and the data from the last read stays in the field.
  if (!length) return;
  const CommandFrame frame =
      BuildMemoryRead(static_cast<std::uint32_t>(ReaderAddress), Read6CMem->currentIndex(),
                      Read6CAddr->currentIndex(), *length);
  Read6CData->clear();
  // The completeness check and the decoding below use the same length as the request, so they must
  // change together.
  if (!RunExchange(frame) || !MemoryReplyComplete(ReplyBytes(), *length)) {
    ShowMessage(this, Text(kTagReadFailedText));
    return;
  }
  Read6CData->setText(QString::fromStdString(DecodeMemory(ReplyBytes(), *length)));
  ShowMessage(this, Text(kTagReadSucceededText));
}

void TmainFrm::Write6CClick() {
  const auto length = DecimalFieldValue(this, Write6CLength->currentText());
  if (!length) return;
  const Converted<CommandFrame> frame = BuildMemoryWrite(
      static_cast<std::uint32_t>(ReaderAddress), Write6CMem->currentIndex(),
      Write6CAddr->currentIndex(), *length, Write6CData->text().toStdString());
  // A conversion error ends the click before any exchange, so no write command goes out for input
  // that could not be converted.
  if (const auto* error = std::get_if<ConversionError>(&frame)) {
    ShowConversionError(this, *error);
    return;
  }
  // The error case has returned above, so the frame can be taken out here. Success needs both a
  // completed exchange and a reply that reports it.
  const bool written = RunExchange(std::get<CommandFrame>(frame)) && wire::ReplySucceeded(ReplyBytes());
  ShowMessage(this, Text(written ? kTagWriteSucceededText : kTagWriteFailedText));
}
