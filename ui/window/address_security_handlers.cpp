// The "Device Address" and "Card Security" pages.
#include <chrono>
#include <variant>

#include "reader/address_security.h"
#include "reader/session.h"
#include "ui/window/display_text.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "ui/widgets/message_box.h"
#include "ui/window/operator_texts.h"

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
  exchange::Result exchanged;
  {
    WaitCursor cursor;  // over the exchange and the settling pause after it
    exchanged = RunExchange(std::get<CommandFrame>(result));
    // Give the reader time to take its new address before the next command.
    if (exchanged.outcome != exchange::Outcome::PortLost)
      PauseWithInputBlocked(std::chrono::milliseconds(kSetAddressSettleMs));
  }
  if (ReaderGone(exchanged)) return;
  const bool edited = reader::AcceptedFrom(exchanged).ok();
  // ReaderAddress and the old-address boxes stay: the next "Connect reader"
  // reads the address afresh.
  if (edited) {
    const std::int32_t now = NewAddressIn(std::get<CommandFrame>(result));
    NoteAction(
        texts::AddressNowAnswers(AddressHighText(now) + QLatin1Char(' ') + AddressLowText(now)));
  }
  ShowMessage(this, edited ? texts::kAddressEdited : texts::kAddressEditFailed);
}

void TmainFrm::btnSecurityClick() {
  const exchange::Result result =
      RunExchange(BuildEncrypt(static_cast<std::uint32_t>(ReaderAddress)));
  if (ReaderGone(result)) return;
  const bool encrypted = reader::AcceptedFrom(result).ok();
  SecurityLabel->setText(encrypted ? texts::kEncryptSucceeded : texts::kEncryptFailed);
}
