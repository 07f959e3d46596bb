// The "Device Address" and "Card Security" pages.
#include <chrono>
#include <thread>
#include <variant>

#include "reader/address_security.h"
#include "reader/session.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/operator_texts.h"

void TmainFrm::btnSetAddressClick() {
  const SetAddressResult result =
      BuildSetAddress(static_cast<std::uint32_t>(ReaderAddress),
                      edtNewSerialNo1->text().toStdString(), edtNewSerialNo2->text().toStdString());
  if (std::holds_alternative<EmptyAddressBox>(result)) {
    ShowMessage(this, texts::kAddressBoxWrong);
    return;
  }
  if (const auto* error = std::get_if<ConversionError>(&result)) {
    ShowConversionError(this, *error);
    return;
  }
  bool edited = false;
  {
    WaitCursor cursor;  // over the exchange and the settling pause after it
    edited = reader::AcceptedFrom(RunExchange(std::get<CommandFrame>(result))).ok();
    // Give the reader time to take its new address before the next command.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSetAddressSettleMs));
  }
  // ReaderAddress and the old-address boxes stay: the next "Connect reader"
  // reads the address afresh.
  ShowMessage(this, edited ? texts::kAddressEdited : texts::kAddressEditFailed);
}

void TmainFrm::btnSecurityClick() {
  const bool encrypted =
      reader::AcceptedFrom(RunExchange(BuildEncrypt(static_cast<std::uint32_t>(ReaderAddress)))).ok();
  SecurityLabel->setText(encrypted ? texts::kEncryptSucceeded : texts::kEncryptFailed);
}
