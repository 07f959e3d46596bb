// SPDX-License-Identifier: Apache-2.0
#include "ui/window/main_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "link/serial.h"
#include "reader/session.h"
#include "sim/virtual_reader.h"
#include "ui/framelog/frame_log_model.h"
#include "ui/framelog/frame_log_window.h"
#include "ui/logo/jpeg_image.h"
#include "ui/tagtable/tag_table_page.h"
#include "ui/widgets/batched_list.h"
#include "ui/widgets/caption_fit.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/password_field.h"
#include "ui/widgets/status_label.h"
#include "ui/window/background_open.h"
#include "ui/window/control_descriptions.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/gs1_single_page.h"
#include "ui/window/key_filter.h"
#include "ui/window/operator_texts.h"
#include "ui/window/reply_cause_text.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;
using ui::logo::LoadJpegImage;
using ui::tagtable::AddTagTablePage;
using ui::widgets::FitCaptions;
using ui::widgets::SetUpPasswordField;
using ui::widgets::ShowMessage;

namespace {

// Room every page needs: the farthest controls end at x 609 and y 489.
constexpr int kPageWidth = 613;
constexpr int kPageHeight = 493;
constexpr int kBannerHeight = 57;
constexpr int kFontPixels = 13;
constexpr int kTitlePixels = 27;
constexpr int kListLinePixels = 16;

// Sans-serif faces close to the classic 13-pixel dialog font; Liberation
// Sans keeps Arial's metrics, so the captions fit the given widths.
const QStringList kSansFamilies = {"Liberation Sans", "Arial", "Helvetica", "DejaVu Sans"};

const QColor kScrollBarGrey(200, 200, 200);  // the system scroll-bar colour
const QColor kGreyText(0x6D, 0x6D, 0x6D);    // read-only boxes stay legible
const QColor kMaroon(0x80, 0x00, 0x00);

// Group frames run through the middle of their title, as the classic forms
// have them, so the children's places (counted from the group's top) leave
// the room they were laid out with.
const char kGroupFrameStyle[] =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
    " left: 7px; padding: 0px 2px; }";

// The inventory list shows 16-pixel lines whatever the font.
class FixedLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kListLinePixels);
    return size;
  }
};

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);  // all colour groups, disabled included
  widget->setPalette(palette);
}

}  // namespace

TmainFrm::TmainFrm(QWidget* parent) : QWidget(parent) {
  Ui::MainForm::setupUi(this);
  Ui::SystemSetupPage::setupUi(TabSheet1);
  Ui::SingleTagPage::setupUi(TabSheet2);
  Ui::MultiTagPage::setupUi(TabSheet5);
  Ui::DeviceAddressPage::setupUi(TabSheet3);
  Ui::CardSecurityPage::setupUi(TabSheet4);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setTimerType(Qt::PreciseTimer);  // a short Poll interval is kept to the ms
  TagLines = new ui::widgets::BatchedList(listData, std::chrono::milliseconds(kTagLineBatchMs),
                                          kTagLineLimit);
  StatusLine = new ui::widgets::StatusLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setFrameShape(QFrame::StyledPanel);
  StatusLine->setFrameShadow(QFrame::Sunken);
  StatusLine->setTextFormat(Qt::PlainText);
  StatusLine->setContentsMargins(4, 0, 4, 0);
  StatusLine->setText(QStringLiteral("not connected"));  // sized by one line of text

  TagTable = AddTagTablePage(PageControl1);

  ApplyLooks();
  ShowLogo();
  ConnectHandlers();
  new Gs1SinglePage(this);  // the GS1 view beside the single-tag page's controls
  FormCreate();

  FrameLog = new ui::framelog::FrameLogWindow(this);
  FrameLog->AddOpener(this, StatusLine);
  FitStatusRow();
  serial_->AddTap(FrameLog->Model());
  DescribeControls(this);
}

void TmainFrm::FitStatusRow() {
  // The row is as tall as its tallest part: the button's edges stay whole
  // at any font resolution.
  QWidget* opener = FrameLog->Opener;
  const int top = StatusLine->y();
  const int height = std::max(StatusLine->height(), opener->sizeHint().height());
  StatusLine->setGeometry(StatusLine->x(), top, StatusLine->width(), height);
  opener->setGeometry(opener->x(), top, opener->width(), height);
  setFixedSize(width(), top + height);
}

TmainFrm::~TmainFrm() {
  if (SerialPort == serial_.get()) SerialPort = nullptr;
}

void TmainFrm::ApplyLooks() {
  QFont font;
  font.setFamilies(kSansFamilies);
  font.setPixelSize(kFontPixels);
  setFont(font);

  QFont title;
  title.setFamilies(kSansFamilies);
  title.setPixelSize(kTitlePixels);
  title.setWeight(QFont::Black);
  Label1->setFont(title);
  SetColour(Label1, QPalette::WindowText, Qt::blue);
  SetColour(Panel1, QPalette::Window, palette().color(QPalette::Base));

  setStyleSheet(QString::fromLatin1(kGroupFrameStyle));
  SetColour(VerNumber, QPalette::Base, kScrollBarGrey);
  for (QWidget* box : {VerNumber, edtOldSerialNo1, edtOldSerialNo2}) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, kGreyText);
    box->setPalette(palette);
  }
  SetColour(SecurityLabel, QPalette::WindowText, kMaroon);
  listData->setItemDelegate(new FixedLineDelegate(listData));
  // All lines have the same height: the list then lays out a growing
  // number of lines without asking each one its size.
  listData->setUniformItemSizes(true);
  // Every batch of lines makes the list lay out all its lines again;
  // in slices of 2000 lines a long list does so between the reads of a
  // fast Poll instead of holding up the next one.
  listData->setLayoutMode(QListView::Batched);
  listData->setBatchSize(2000);

  // Size the window so that every page shows all of its controls.
  for (int i = 0; i < PageControl1->count(); ++i) {
    QWidget* page = PageControl1->widget(i);
    page->setMinimumSize(kPageWidth, kPageHeight);
    page->resize(kPageWidth, kPageHeight);
    FitCaptions(page);
  }
  const QSize tabs = PageControl1->minimumSizeHint();
  Panel1->setGeometry(0, 0, tabs.width(), kBannerHeight);
  PageControl1->setGeometry(0, kBannerHeight, tabs.width(), tabs.height());
  // The status line adds its own height below; nothing above it moves.
  const int statusHeight = StatusLine->sizeHint().height();
  StatusLine->setGeometry(0, kBannerHeight + tabs.height(), tabs.width(), statusHeight);
  setFixedSize(tabs.width(), kBannerHeight + tabs.height() + statusHeight);
  if (const QScreen* desktop = screen()) {
    move(desktop->availableGeometry().center() - rect().center());
  }
}

void TmainFrm::ShowLogo() {
  // The resources live in a static library: register them once by hand.
  static const bool registered = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  Q_UNUSED(registered);
  const QImage logo = LoadJpegImage(QStringLiteral(":/logo.jpg"));
  if (!logo.isNull()) Image1->setPixmap(QPixmap::fromImage(logo));
  // A damaged or missing picture leaves the banner blank.
}

void TmainFrm::ConnectHandlers() {
  connect(PageControl1, &QTabWidget::currentChanged, this, &TmainFrm::PageControl1Change);
  // A click that comes while an exchange runs (a mnemonic clicks its
  // button 100 ms after the key) runs its handler once, after the exchange.
  const auto onClick = [this](QAbstractButton* button, void (TmainFrm::*handler)()) {
    connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
      runner_->WhenNoExchangeOnce(this, button, [this, handler] { (this->*handler)(); });
    });
  };
  onClick(Connect, &TmainFrm::ConnectClick);
  onClick(DisConnect, &TmainFrm::DisConnectClick);
  onClick(ReadPara, &TmainFrm::ReadParaClick);
  onClick(WritePara, &TmainFrm::WriteParaClick);
  onClick(DefaultPara, &TmainFrm::DefaultParaClick);
  onClick(Identify6C, &TmainFrm::Identify6CClick);
  onClick(Read6C, &TmainFrm::Read6CClick);
  onClick(Write6C, &TmainFrm::Write6CClick);
  onClick(btnRead, &TmainFrm::btnReadClick);
  onClick(Clear, &TmainFrm::ClearClick);
  onClick(btnPoll, &TmainFrm::btnPollClick);
  connect(Timer1, &QTimer::timeout, this, &TmainFrm::Timer1Timer);
  onClick(btnSetAddress, &TmainFrm::btnSetAddressClick);
  onClick(btnSecurity, &TmainFrm::btnSecurityClick);

  InstallKeyPress(ReadInterval, [this](QChar& key) { ReadIntervalKeyPress(key); });
  InstallKeyPress(Offset, [this](QChar& key) { OffsetKeyPress(key); });
  InstallKeyPress(OutInterval, [this](QChar& key) { OutIntervalKeyPress(key); });
  InstallKeyPress(PulseWidth, [this](QChar& key) { PulseWidthKeyPress(key); });
  InstallKeyPress(PulsePeriod, [this](QChar& key) { PulsePeriodKeyPress(key); });
  InstallKeyPress(IDInterval, [this](QChar& key) { IDIntervalKeyPress(key); });
  InstallKeyPress(edtNewSerialNo1, [this](QChar& key) { edtNewSerialNo1KeyPress(key); });
  InstallKeyPress(edtNewSerialNo2, [this](QChar& key) { edtNewSerialNo1KeyPress(key); });
  SetUpKeyboard();
}

void TmainFrm::FormCreate() {
  serial_ = std::make_unique<TSerial>();
  SerialPort = serial_.get();
  runner_ = std::make_unique<ui::window::ExchangeRunner>(*serial_);
  session_ = std::make_unique<reader::Session>(*runner_);
  opener_ = std::make_unique<ui::window::BackgroundOpen>(this);
  SetUpPortBox();
  SetUpLineWatch();
  SetUpParameterOrigin();
  FillLists();
  LoadDefaults();
  GroupBox10->setVisible(true);     // "Antenna Setting"
  GroupBox7->setVisible(true);      // "Reader's type"
  GroupBox11->setVisible(true);     // "Encrypt"
  SetUpPasswordField(txtPassword);  // masked, start password from the tool's settings
  const QStringList banks = texts::TagBankNames();
  Read6CMem->addItems(banks);
  Write6CMem->addItems(banks);
  SecurityLabel->clear();
  Read6CMem->setCurrentIndex(kEpcBankItem);
  Write6CMem->setCurrentIndex(kEpcBankItem);
  // Start "1" and length "4" on both halves of the single-tag page.
  Read6CAddr->setCurrentIndex(0);
  Read6CLength->setCurrentIndex(1);
  Write6CAddr->setCurrentIndex(0);
  Write6CLength->setCurrentIndex(1);
  ShowStatus();
}

void TmainFrm::FormShow() { ClearClick(); }

reader::Session& TmainFrm::Reader() {
  session_->SetAddress(static_cast<std::uint32_t>(ReaderAddress));
  return *session_;
}

QString TmainFrm::WhyFailed(const exchange::Result& result) const {
  return FailureDetail(result, serial_->ReplyLimit());
}

void TmainFrm::NoteExchange(const exchange::Result& result) {
  lastExchange_ = ExchangeNote(result);
  lastAction_.clear();
  ShowStatus();
}

void TmainFrm::NoteAction(const QString& what) {
  lastAction_ = what;
  ShowStatus();
}

void TmainFrm::ShowStatus() {
  QStringList parts;
  if (Connect->isEnabled()) {
    parts << QStringLiteral("not connected");
  } else {
    parts << connectedPort_
          << QStringLiteral("address %1 %2").arg(edtOldSerialNo1->text(), edtOldSerialNo2->text())
          << VerNumber->text();
    // A network line: other hosts may share it.
    if (const std::string note = SerialPort->PortNote(); !note.empty())
      parts << QString::fromStdString(note);
  }
  if (!lastExchange_.isEmpty()) parts << QStringLiteral("last exchange: ") + lastExchange_;
  QStringList shown = parts;
  if (!lastAction_.isEmpty()) {
    shown = QStringList{parts.first(), lastAction_};
    parts << lastAction_;
  }
  StatusLine->setText(shown.join(QStringLiteral("   |   ")));
  StatusLine->setToolTip(parts.join(QLatin1Char('\n')));
}

void TmainFrm::FormClose() {
  CancelConnect();
  SerialPort->Close();
}

void TmainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();  // not on a restore from the task bar
}

void TmainFrm::closeEvent(QCloseEvent* event) {
  if (runner_->Running()) {
    // The handler waiting for the exchange still uses the window and the
    // link: close once it has returned.
    event->ignore();
    runner_->WhenNoExchange(this, [this] { close(); });
    return;
  }
  FormClose();
  event->accept();
}

void TmainFrm::PageControl1Change(int index) {
  if (index < 1 || index >= kPageCount) return;
  if (Connect->isEnabled()) {
    // No reader yet: back to "System setup" without a word.
    PageControl1->setCurrentIndex(0);
    return;
  }
  ShowMessage(this, texts::kWorkModeNote);
}

void TmainFrm::SetReaderOperationsEnabled(bool enabled) {
  ReadPara->setEnabled(enabled);
  WritePara->setEnabled(enabled);
  DefaultPara->setEnabled(enabled);
  TabSheet2->setEnabled(enabled);
}

void TmainFrm::ReadIntervalKeyPress(QChar& Key) {
  if (!DecimalKeyAllowed(Key)) Key = QChar();
}
void TmainFrm::OffsetKeyPress(QChar& Key) {
  if (!DecimalKeyAllowed(Key)) Key = QChar();
}
void TmainFrm::OutIntervalKeyPress(QChar& Key) {
  if (!DecimalKeyAllowed(Key)) Key = QChar();
}
void TmainFrm::PulseWidthKeyPress(QChar& Key) {
  if (!DecimalKeyAllowed(Key)) Key = QChar();
}
void TmainFrm::PulsePeriodKeyPress(QChar& Key) {
  if (!DecimalKeyAllowed(Key)) Key = QChar();
}
void TmainFrm::IDIntervalKeyPress(QChar& Key) {
  if (!DecimalKeyAllowed(Key)) Key = QChar();
}
void TmainFrm::edtNewSerialNo1KeyPress(QChar& Key) {
  if (!HexKeyAllowed(Key)) Key = QChar();
}
