// SPDX-License-Identifier: Apache-2.0
// The "Device Address" and "Card Security" pages.
#include <chrono>
#include <variant>

#include "reader/address_security.h"
#include "reader/session.h"
#include "ui/form_rules/address_form.h"
#include "ui/widgets/message_box.h"
#include "ui/window/display_text.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "ui/window/operator_texts.h"
#include "ui/window/reply_cause_text.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;
using reader::kSetAddressSettleMs;
using ui::form_rules::ConversionError;
using ui::widgets::ShowConversionError;
using ui::widgets::ShowMessage;

void TmainFrm::btnSetAddressClick() {
  const ui::form_rules::NewAddress address = ui::form_rules::NewAddressOf(
      edtNewSerialNo1->text().toStdString(), edtNewSerialNo2->text().toStdString());
  if (std::holds_alternative<ui::form_rules::EmptyAddressBox>(address)) {
    ShowMessage(this, texts::kAddressBoxWrong);
    return;
  }
  if (const auto* error = std::get_if<ConversionError>(&address)) {
    ShowConversionError(this, *error);
    return;
  }
  const std::uint16_t now = std::get<std::uint16_t>(address);
  bool edited = false;
  exchange::Result exchanged;
  {
    WaitCursor cursor;  // over the exchange and the settling pause after it
    const auto set = Reader().SetBusAddress(now);
    edited = set.ok();
    exchanged = set.exchange;
    // Give the reader time to take its new address before the next command.
    if (exchanged.outcome != exchange::Outcome::PortLost)
      runner_->PauseWithInputBlocked(std::chrono::milliseconds(kSetAddressSettleMs));
  }
  if (ReaderGone(exchanged)) return;
  // ReaderAddress and the old-address boxes stay: the next "Connect reader"
  // reads the address afresh.
  if (edited)
    NoteAction(
        texts::AddressNowAnswers(AddressHighText(now) + QLatin1Char(' ') + AddressLowText(now)));
  if (edited)
    ShowMessage(this, texts::kAddressEdited);
  else
    ShowMessage(this, texts::kAddressEditFailed, WhyFailed(exchanged));
}

void TmainFrm::btnSecurityClick() {
  const auto encrypted = Reader().Encrypt();
  if (ReaderGone(encrypted.exchange)) return;
  SecurityLabel->setText(encrypted.ok() ? texts::kEncryptSucceeded : texts::kEncryptFailed);
}
