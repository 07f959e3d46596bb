// The "Device Address" and "Card Security" pages.
#include <chrono>
#include <thread>
#include <variant>

#include "reader/address_security.h"
#include "wire/reply_fields.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace {

QString Text(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TmainFrm::btnSetAddressClick() {
  const SetAddressResult result =
      BuildSetAddress(static_cast<std::uint32_t>(ReaderAddress),
                      edtNewSerialNo1->text().toStdString(), edtNewSerialNo2->text().toStdString());
  if (std::holds_alternative<EmptyAddressBox>(result)) {
    ShowMessage(this, Text(kAddressBoxWrongText));
    return;
  }
  if (const auto* error = std::get_if<ConversionError>(&result)) {
    ShowConversionError(this, *error);
    return;
  }
  bool edited = false;
  {
    WaitCursor cursor;  // over the exchange and the settling pause after it
    edited = RunExchange(std::get<CommandFrame>(result)) && wire::ReplySucceeded(ReplyBytes());
    // Give the reader time to take its new address before the next command.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSetAddressSettleMs));
  }
  // ReaderAddress and the old-address boxes stay: the next "Connect reader"
  // reads the address afresh.
  ShowMessage(this, Text(edited ? kAddressEditedText : kAddressEditFailedText));
}

void TmainFrm::btnSecurityClick() {
  const bool encrypted = RunExchange(BuildEncrypt(static_cast<std::uint32_t>(ReaderAddress))) &&
                         wire::ReplySucceeded(ReplyBytes());
  SecurityLabel->setText(Text(encrypted ? kEncryptSucceededText : kEncryptFailedText));
}
