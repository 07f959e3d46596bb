// SPDX-License-Identifier: Apache-2.0
// "Connect reader" and "Disconnect" on the "System setup" page.
#include <QProgressDialog>
#include <QTimer>

#include "link/serial.h"
#include "port/net_port.h"
#include "reader/session.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/port_combo_box.h"
#include "ui/window/background_open.h"
#include "ui/window/display_text.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "ui/window/network_reader_dialog.h"
#include "ui/window/operator_texts.h"
#include "ui/window/port_choices.h"
#include "ui/window/reply_cause_text.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;
using reader::ReaderIdentity;
using ui::widgets::ShowMessage;

namespace {
constexpr int kBaud = 9600;
// How long a network connect runs before its dialog (and Cancel) shows.
constexpr int kConnectWaitShownAfterMs = 250;
}  // namespace

void TmainFrm::SetUpPortBox() {
  RefreshPortBox(com_port);
  SelectPort(com_port, RememberedPort());
  com_port->SetBeforePopup([this] { RefreshPortBox(com_port); });
  com_port->setMaxVisibleItems(20);  // COM1-COM8 and a dozen more without scrolling
  OfferNetworkReaders(com_port, [this] { ConnectClick(); });
}

void TmainFrm::SetUpLineWatch() {
  LineWatch = new QTimer(this);
  LineWatch->setObjectName(QStringLiteral("LineWatch"));
  LineWatch->setInterval(kLineWatchMs);
  connect(LineWatch, &QTimer::timeout, this, &TmainFrm::WatchLine);
}

void TmainFrm::WatchLine() {
  // During an exchange the exchange itself notices a lost device, and the
  // handler waiting for it reports it once.
  if (Connect->isEnabled() || runner_->Running()) return;
  if (!SerialPort->CheckPortLost()) return;
  DisConnectClick();
  ShowMessage(this, texts::ReaderDisconnected(connectedPort_));
}

void TmainFrm::ConnectClick() {
  CancelConnect();
  LineWatch->stop();
  SerialPort->Close();
  connectedPort_ = com_port->currentText();
  // Nothing of an earlier connection stays on the status line during the wait.
  lastExchange_.clear();
  lastAction_.clear();
  StatusLine->setText(texts::Connecting(connectedPort_));
  StatusLine->setToolTip(StatusLine->text());
  const int chosen = com_port->currentIndex();
  const QString name = com_port->currentData().toString();
  if (port::IsNetworkName(name.toStdString())) {
    // The look-up and the connect take up to the connect limit: they run
    // on a thread of their own while the window paints and answers.
    OpenInBackground(name);
    return;
  }
  if (name == QLatin1String(kVirtualReaderPort) && !virtualReader_) {
    // Should another reader in this process already serve the name, the
    // line reaches that one.
    virtualReader_ = std::make_unique<sim::VirtualReader>();
    virtualReader_->StartInProcess(kVirtualReaderPort);
  }
  const bool opened = chosen < kFixedComChoices ? SerialPort->Open(chosen + 1, kBaud)
                                                : SerialPort->Open(name.toStdString(), kBaud);
  FinishConnect(name, opened ? nullptr : &SerialPort->LastOpenError());
}

void TmainFrm::OpenInBackground(const QString& name) {
  connectWait_ = new QProgressDialog(texts::Connecting(name), texts::kCancel, 0, 0, this);
  connectWait_->setObjectName(QStringLiteral("connectWait"));
  connectWait_->setWindowTitle(windowTitle());
  connectWait_->setWindowModality(Qt::WindowModal);
  // A connect that is done at once shows no dialog at all.
  connectWait_->hide();
  QTimer::singleShot(kConnectWaitShownAfterMs, connectWait_, &QWidget::show);
  connect(connectWait_, &QProgressDialog::canceled, this, [this, name] {
    CancelConnect();
    NoteAction(texts::ConnectCancelled(name));
  });
  opener_->Start(name.toStdString(), kBaud,
                 [this, name](std::unique_ptr<port::Port> opened, const port::OpenError& error) {
                   CloseConnectWait();
                   FinishConnect(name, SerialPort->Adopt(std::move(opened)) ? nullptr : &error);
                 });
}

bool TmainFrm::ConnectInProgress() const { return opener_->Running(); }

void TmainFrm::CancelConnect() {
  opener_->Cancel();
  CloseConnectWait();
}

void TmainFrm::CloseConnectWait() {
  if (!connectWait_) return;
  // Closing must not count as the operator's Cancel.
  connectWait_->disconnect(this);
  connectWait_->deleteLater();
  connectWait_->hide();
  connectWait_ = nullptr;
}

void TmainFrm::FinishConnect(const QString& name, const port::OpenError* openError) {
  if (openError) {
    SetReaderOperationsEnabled(false);
    DisConnect->setEnabled(false);
    StopPolling();
    ShowStatus();
    ShowMessage(this, texts::kConnectFailed, OpenFailureDetail(*openError));
    return;
  }
  // Any reply identifies the reader: its status byte is not examined.
  const reader::Outcome<ReaderIdentity> identity = Reader().Identify();
  NoteExchange(identity.exchange);
  if (!identity.ok()) {
    // The port stays open; the next "Connect reader" closes and reopens it.
    SetReaderOperationsEnabled(false);
    StopPolling();
    // A network reader that serves someone else says so as it closes.
    const std::string farewell = SerialPort->PortFarewell();
    ShowMessage(this, texts::kConnectFailed,
                farewell.empty() ? IdentifyFailureDetail(identity.exchange,
                                                         port::IsNetworkName(name.toStdString()))
                                 : QStringLiteral("The reader said \"%1\" and closed the line.")
                                       .arg(QString::fromStdString(farewell)));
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
  ShowStatus();
  RememberPort(name);
  // Only a network reader that answered joins the list for good.
  if (port::IsNetworkName(name.toStdString())) RememberNetworkPort(name);
  if (ReadOnConnect->isChecked() && !ReadParametersOnConnect()) return;
  LineWatch->start();
  ShowMessage(this, texts::kConnectSucceeded);
}

void TmainFrm::DisConnectClick() {
  LineWatch->stop();
  SerialPort->Close();
  SetReaderOperationsEnabled(false);
  Connect->setEnabled(true);
  DisConnect->setEnabled(false);
  StopPolling();
  // The last exchange and the last action belonged to the connection that
  // ended (a lost reader has its own message).
  lastExchange_.clear();
  lastAction_.clear();
  ShowStatus();
  // ReaderAddress, the version and the address boxes keep their values.
}

bool TmainFrm::ReaderGone(const exchange::Result& result) {
  NoteExchange(result);
  if (result.outcome != exchange::Outcome::PortLost || Connect->isEnabled()) return false;
  DisConnectClick();
  ShowMessage(this, texts::ReaderDisconnected(connectedPort_));
  return true;
}
