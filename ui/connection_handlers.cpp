// "Connect reader" and "Disconnect" on the "System setup" page.
#include "link/serial.h"
#include "reader/identity.h"
#include "ui/exchange.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace {
constexpr int kBaud = 9600;
}

void TmainFrm::ConnectClick() {
  SerialPort->Close();
  if (!SerialPort->Open(com_port->currentIndex() + 1, kBaud)) {
    SetReaderOperationsEnabled(false);
    DisConnect->setEnabled(false);
    StopPolling();
    ShowMessage(this, QStringLiteral("Connecting fail!"));
    return;
  }
  if (!RunExchange(BuildIdentify())) {
    // The port stays open; the next "Connect reader" closes and reopens it.
    SetReaderOperationsEnabled(false);
    StopPolling();
    ShowMessage(this, QStringLiteral("Connecting fail!"));
    return;
  }
  // Any reply identifies the reader: its status byte is not examined.
  const ReaderIdentity identity = DecodeIdentity(ReplyBytes());
  VerNumber->setText(QString::fromLatin1(identity.version.data(), static_cast<qsizetype>(identity.version.size())));  // one byte, one character
  ReaderAddress = identity.address;
  edtOldSerialNo1->setText(QString::fromStdString(AddressHighText(ReaderAddress)));
  edtOldSerialNo2->setText(QString::fromStdString(AddressLowText(ReaderAddress)));
  SetReaderOperationsEnabled(true);
  Connect->setEnabled(false);
  DisConnect->setEnabled(true);
  ShowMessage(this, QStringLiteral("Connecting succeed!"));
}

void TmainFrm::DisConnectClick() {
  SerialPort->Close();
  SetReaderOperationsEnabled(false);
  Connect->setEnabled(true);
  DisConnect->setEnabled(false);
  StopPolling();
  // ReaderAddress, the version and the address boxes keep their values.
}
