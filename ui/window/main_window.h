// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QChar>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/exchange.h"
#include "port/port.h"
#include "reader/parameters.h"
#include "reader/tag_bank.h"
#include "ui/window/parameter_origin.h"
#include "ui/window/region_dialog.h"
#include "ui_card_security_page.h"
#include "ui_device_address_page.h"
#include "ui_main_window.h"
#include "ui_multi_tag_page.h"
#include "ui_single_tag_page.h"
#include "ui_system_setup_page.h"

class QCheckBox;
class QLabel;
class QProgressDialog;
class QTimer;
class TSerial;
namespace ui::framelog {
class FrameLogWindow;
}
namespace ui::tagtable {
class TagTablePage;
}
namespace ui::widgets {
class BatchedList;
}
namespace ui::window {
class BackgroundOpen;
class ExchangeRunner;
}  // namespace ui::window
namespace reader {
class Session;
}
namespace sim {
class VirtualReader;
}

// The operator's window: title banner, the five reader pages and the tag table. Every control of
// the forms is a public member under its form name (Connect, WorkMode,
// listData, ...), so each handler file works with the controls directly.
// The handlers are spread over files by page:
//   main_window.cpp               start-up, shutdown, page guard, key filters
//   connection_handlers.cpp       ConnectClick, DisConnectClick, the line watch
//   parameter_handlers.cpp        FillLists, LoadDefaults, Read/Write/DefaultParaClick
//   tag_memory_handlers.cpp       Identify6CClick, Read6CClick, Write6CClick
//   inventory_handlers.cpp        btnReadClick, ClearClick, btnPollClick, Timer1Timer
//   address_security_handlers.cpp btnSetAddressClick, btnSecurityClick
//   keyboard_handlers.cpp         Enter in fields, F5 (mnemonics are in the forms)
// Each handler reads its controls (through the form rules in
// ui/form_rules/), runs one operation of the reader session on the window's
// exchange runner (exchange_runner.h) and shows the outcome; the words it
// shows are in operator_texts.h, the look of bytes and addresses in
// display_text.h.
class TmainFrm : public QWidget,
                 public Ui::MainForm,
                 public Ui::SystemSetupPage,
                 public Ui::SingleTagPage,
                 public Ui::MultiTagPage,
                 public Ui::DeviceAddressPage,
                 public Ui::CardSecurityPage {
  Q_OBJECT

 public:
  explicit TmainFrm(QWidget* parent = nullptr);
  ~TmainFrm() override;

  // The reader's bus address from the last successful identification; its
  // low 16 bits go into bytes 1 and 2 of every command frame.
  std::int32_t ReaderAddress = 0;
  // Number given to the last record listed on the multi-tag page.
  std::int32_t ListedTagCount = 0;
  // The window timer switched by "Poll"; disabled at start.
  QTimer* Timer1 = nullptr;
  // Looks at the open port while connected and no exchange runs, so a
  // reader that goes away while the window is idle is noticed within a
  // second, without a click.
  QTimer* LineWatch = nullptr;
  static constexpr int kLineWatchMs = 200;
  // How lines reach listData: a Poll read's lines in batches, at most
  // kTagLineBatchMs late; stopping Poll and every other read flush them.
  // The list keeps the newest kTagLineLimit lines (about 35 MB of them):
  // an hour of Poll against a real reader, and as much as the frame log.
  ui::widgets::BatchedList* TagLines = nullptr;
  static constexpr int kTagLineBatchMs = 30;
  static constexpr int kTagLineLimit = 100000;
  // Where the "System setup" page's values come from, and the opt-in read
  // of them after every "Connect reader" (remembered in window.ini).
  QLabel* ParameterOriginLine = nullptr;
  QCheckBox* ReadOnConnect = nullptr;
  // "Region…": the region Save checks the values against (its id shows on
  // the button once one is chosen).
  QPushButton* RegionButton = nullptr;
  // The thin status line under the pages (not one of the form's controls).
  QLabel* StatusLine = nullptr;
  // The operator's views: every frame on the line (F12), and one row per
  // tag the inventory reads saw (the sixth page).
  ui::framelog::FrameLogWindow* FrameLog = nullptr;
  ui::tagtable::TagTablePage* TagTable = nullptr;

  static constexpr int kPageCount = 5;  // the reader's pages; the tag table follows
  static constexpr int kTagTablePage = 5;
  // "EPC Bank" in the bank lists, selected at start and by "Default".
  static constexpr int kEpcBankItem = static_cast<int>(reader::Bank::Epc);

  // Runs the window's exchanges, one at a time, holding input meanwhile.
  ui::window::ExchangeRunner& Runner() const { return *runner_; }

 public slots:
  // Window life (main_window.cpp).
  void FormCreate();
  void FormShow();
  void FormClose();
  void PageControl1Change(int index);

  // Keyboard filters: set Key to QChar(0) to swallow the character.
  void ReadIntervalKeyPress(QChar& Key);
  void OffsetKeyPress(QChar& Key);
  void OutIntervalKeyPress(QChar& Key);
  void PulseWidthKeyPress(QChar& Key);
  void PulsePeriodKeyPress(QChar& Key);
  void IDIntervalKeyPress(QChar& Key);
  void edtNewSerialNo1KeyPress(QChar& Key);  // both new-address boxes

  // Connection (connection_handlers.cpp).
  void ConnectClick();
  void DisConnectClick();
  // True while a network connect runs in the background (its dialog
  // offers Cancel).
  bool ConnectInProgress() const;

  // Reader parameter block (parameter_handlers.cpp).
  void FillLists();
  void LoadDefaults();
  void ReadParaClick();
  void WriteParaClick();
  void DefaultParaClick();

  // Tag memory (tag_memory_handlers.cpp).
  void Identify6CClick();
  void Read6CClick();
  void Write6CClick();

  // Multi-tag inventory (inventory_handlers.cpp).
  void btnReadClick();
  void ClearClick();
  void btnPollClick();
  void Timer1Timer();

  // Device address and card security (address_security_handlers.cpp).
  void btnSetAddressClick();
  void btnSecurityClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ApplyLooks();
  // The status line and the "Frame log" button beside it, tall enough for both.
  void FitStatusRow();
  void ShowLogo();
  void ConnectHandlers();
  // The port box's list, refilled when it opens, with the remembered port
  // chosen (connection_handlers.cpp).
  void SetUpPortBox();
  // LineWatch's tick: the reader gone while idle ends the connection as a
  // failed exchange would (connection_handlers.cpp).
  void SetUpLineWatch();
  void WatchLine();
  // The network connect off the window thread, and what follows any open
  // (the identification), with openError null when the port opened.
  void OpenInBackground(const QString& name);
  void CancelConnect();
  void CloseConnectWait();
  void FinishConnect(const QString& name, const port::OpenError* openError);
  // Enter in a field runs its page's main action; F5 reads on the
  // multi-tag page (keyboard_handlers.cpp).
  void SetUpKeyboard();
  // Switches the operations that need a connected reader: the three
  // parameter buttons and the single-tag page.
  void SetReaderOperationsEnabled(bool enabled);
  // Unchecks "Poll" and stops Timer1: without a reader each tick would
  // only wait out the reply limit.
  void StopPolling();
  // True when the exchange found the device gone while connected; the
  // window has then closed the port, stopped Poll, gone back to the
  // not-connected state and said so once ("Reader disconnected: <port>"),
  // and the handler stops without a message of its own.
  bool ReaderGone(const exchange::Result& result);
  // The status line under the pages: the port, address and version while
  // connected, and how the last exchange ended and its round trip.
  // While an action's note is fresh (until the next exchange) it takes the
  // place of the address, version and last exchange; the status line's
  // tooltip keeps the whole account.
  void ShowStatus();
  void NoteExchange(const exchange::Result& result);
  void NoteAction(const QString& what);
  // "wrote 01 02 00 00 to EPC word 2" after "Edit" (tag_memory_handlers.cpp).
  void NoteWrite(reader::Bank bank, int word, const std::vector<std::uint8_t>& data,
                 bool confirmed);
  // The origin line and the read-on-connect switch; any value the
  // operator changes marks the page's values edited (parameter_handlers.cpp).
  void SetUpParameterOrigin();
  void SetParameterOrigin(const ui::window::ParameterOrigin& origin);
  // "Region…" and the check before "Save" sends values outside the region.
  void RegionClick();
  void ShowRegionChoice();
  bool ConfirmInsideRegion(const reader::ParameterBlock& block);
  // Shows a block read from the connected reader, and says so.
  void ShowReadParameters(const reader::ParameterBlock& block);
  // The opt-in read after "Connect reader": false when the reader went
  // away meanwhile (and the window has said so).
  bool ReadParametersOnConnect();
  // "COM1", "00 01": the reader connected now.
  QString ReaderAddressText() const;
  // The line under an operation's fixed failure text.
  QString WhyFailed(const exchange::Result& result) const;
  // The reader's operations, on the reader at ReaderAddress.
  reader::Session& Reader();

  // The reader behind "Virtual reader", started on first use; it outlives
  // the link to it.
  std::unique_ptr<sim::VirtualReader> virtualReader_;
  std::unique_ptr<TSerial> serial_;                     // SerialPort points here
  std::unique_ptr<ui::window::ExchangeRunner> runner_;  // on serial_
  std::unique_ptr<reader::Session> session_;            // on runner_
  std::unique_ptr<ui::window::BackgroundOpen> opener_;  // network connects
  QProgressDialog* connectWait_ = nullptr;              // while one runs
  // "Read" and Poll on the multi-tag page (inventory_handlers.cpp).
  struct PollState {
    // An inventory exchange runs, so a timer tick that gets in (from any
    // nested event loop) does not start a second one on top of it.
    bool reading = false;
    // The read running is a Poll tick's: its lines join the list per batch.
    bool forPoll = false;
    // A Poll tick came during an exchange; its read is queued for the end.
    bool readOwed = false;
  } poll_;
  QString connectedPort_;  // the port chosen at the last connect
  QString lastExchange_;   // "reply in 45 ms", "no reply after 2000 ms"
  QString lastAction_;     // "wrote 01 02 00 00 to EPC word 2"
  ui::window::ParameterOrigin parameterOrigin_;
  ui::window::RegionChoice region_;
};
