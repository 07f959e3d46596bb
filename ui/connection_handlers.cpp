// "Connect reader" and "Disconnect" on the "System setup" page.
#include "link/serial.h"
#include "reader/identity.h"
#include "reader/session.h"
#include "ui/display_text.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/operator_texts.h"

namespace {
constexpr int kBaud = 9600;
}

void TmainFrm::ConnectClick() {
  SerialPort->Close();
  if (!SerialPort->Open(com_port->currentIndex() + 1, kBaud)) {
    SetReaderOperationsEnabled(false);
    DisConnect->setEnabled(false);
    StopPolling();
    ShowMessage(this, texts::kConnectFailed);
    return;
  }
  // Any reply identifies the reader: its status byte is not examined.
  const reader::Outcome<ReaderIdentity> identity = reader::IdentityFrom(RunExchange(BuildIdentify()));
  if (!identity.ok()) {
    // The port stays open; the next "Connect reader" closes and reopens it.
    SetReaderOperationsEnabled(false);
    StopPolling();
    ShowMessage(this, texts::kConnectFailed);
    return;
  }
  const std::string& version = identity.value.version;
  // One byte, one character.
  VerNumber->setText(texts::kVersionPrefix +
                     QString::fromLatin1(version.data(), static_cast<qsizetype>(version.size())));
  ReaderAddress = identity.value.address;
  edtOldSerialNo1->setText(AddressHighText(ReaderAddress));
  edtOldSerialNo2->setText(AddressLowText(ReaderAddress));
  SetReaderOperationsEnabled(true);
  Connect->setEnabled(false);
  DisConnect->setEnabled(true);
  ShowMessage(this, texts::kConnectSucceeded);
}

void TmainFrm::DisConnectClick() {
  SerialPort->Close();
  SetReaderOperationsEnabled(false);
  Connect->setEnabled(true);
  DisConnect->setEnabled(false);
  StopPolling();
  // ReaderAddress, the version and the address boxes keep their values.
}
