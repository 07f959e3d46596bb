// SPDX-License-Identifier: Apache-2.0
// The reader parameter block on the "System setup" page: its lists, the
// factory defaults, and "Check reader", "Save" and "Default".
#include <QCheckBox>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <variant>

#include "reader/parameters.h"
#include "reader/regions.h"
#include "reader/session.h"
#include "ui/form_rules/channel_list.h"
#include "ui/settings/tool_settings.h"
#include "ui/settings/window_state.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/status_label.h"
#include "ui/window/exchange_runner.h"
#include "ui/window/main_window.h"
#include "ui/window/operator_texts.h"
#include "ui/window/parameter_page.h"
#include "ui/window/reply_cause_text.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;
using reader::ParameterBlock;
using ui::form_rules::ConversionError;
using ui::form_rules::ParameterControls;
using ui::settings::EmptyPasswordFallback;
using ui::settings::StoreWindowState;
using ui::settings::WindowStateValue;
using ui::widgets::ShowConversionError;
using ui::widgets::ShowMessage;

using ui::form_rules::ParameterControls;

namespace {

constexpr char32_t kBullet = U'\u2022';

QString Text(const std::string& s) { return QString::fromStdString(s); }
std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

// Checking a radio button switches its group's others off; a checked one
// cannot be switched off directly, yet a reply may leave a whole group
// unchecked, so its exclusion is lifted for that moment.
void SetRadio(QRadioButton* button, bool checked) {
  if (checked || !button->isChecked()) {
    button->setChecked(checked);
    return;
  }
  const bool exclusive = button->autoExclusive();
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(exclusive);
}

// The password is converted last: the error is its own exactly when the
// same controls with a sound password convert.
bool PasswordFailed(ParameterControls controls) {
  controls.password.assign(1, '0');  // (not = "0": a false -Wrestrict in GCC 12)
  return std::holds_alternative<ParameterBlock>(ui::form_rules::EncodeParameterBlock(controls));
}

// The conversion error for the masked password field, showing one mask
// character per character typed instead of the secret itself.
ConversionError MaskedPasswordError(const QLineEdit* field) {
  // The field's own mask character where the style names one.
  QStyleOptionFrame option;
  option.initFrom(field);
  const int styled =
      field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, field);
  const char32_t mask = styled > 0 ? static_cast<char32_t>(styled) : kBullet;
  const auto typed = field->text().toUcs4().size();
  QString masked;
  for (qsizetype i = 0; i < typed; ++i) masked.append(QString::fromUcs4(&mask, 1));
  return ConversionError{masked.toStdString()};
}

}  // namespace

ParameterControls ui::window::ParameterControlsOf(const TmainFrm& w) {
  ParameterControls c;
  c.workMode = w.WorkMode->currentIndex();
  c.outputMode = w.OutputMode->currentIndex();
  c.trigger = w.Trigger->currentIndex();
  c.power = w.Power->currentIndex();
  c.fixFreq = w.FixFreq->currentIndex();
  const QComboBox* hops[] = {w.Hop1, w.Hop2, w.Hop3, w.Hop4, w.Hop5, w.Hop6};
  for (std::size_t i = 0; i < c.hop.size(); ++i) c.hop[i] = hops[i]->currentIndex();
  c.readInterval = Text(w.ReadInterval);
  c.offset = Text(w.Offset);
  c.outInterval = Text(w.OutInterval);
  c.pulseWidth = Text(w.PulseWidth);
  c.pulsePeriod = Text(w.PulsePeriod);
  c.idInterval = Text(w.IDInterval);
  c.hopping = w.FreqOption2->isChecked();
  const QCheckBox* antennas[] = {w.CBAntenna1, w.CBAntenna2, w.CBAntenna3, w.CBAntenna4};
  for (std::size_t i = 0; i < c.antenna.size(); ++i) c.antenna[i] = antennas[i]->isChecked();
  c.check6B = w.Check6B->isChecked();
  c.check6C = w.Check6C->isChecked();
  c.check6CMulti = w.Check6C_multi->isChecked();
  c.check6C6B = w.Check6C6B->isChecked();
  c.buzzerOn = w.bzz1->isChecked();
  // The block says "enabled" unless "Disable" is the checked one.
  c.encryptEnabled = !w.optEncrypt1->isChecked();
  c.password = Text(w.txtPassword);
  return c;
}

void ui::window::ShowParameterControls(TmainFrm& w, const ParameterControls& c) {
  w.WorkMode->setCurrentIndex(c.workMode);
  w.OutputMode->setCurrentIndex(c.outputMode);
  w.Trigger->setCurrentIndex(c.trigger);
  w.Power->setCurrentIndex(c.power);
  w.FixFreq->setCurrentIndex(c.fixFreq);
  QComboBox* hops[] = {w.Hop1, w.Hop2, w.Hop3, w.Hop4, w.Hop5, w.Hop6};
  for (std::size_t i = 0; i < c.hop.size(); ++i) hops[i]->setCurrentIndex(c.hop[i]);
  w.ReadInterval->setText(Text(c.readInterval));
  w.Offset->setText(Text(c.offset));
  w.OutInterval->setText(Text(c.outInterval));
  w.PulseWidth->setText(Text(c.pulseWidth));
  w.PulsePeriod->setText(Text(c.pulsePeriod));
  w.IDInterval->setText(Text(c.idInterval));
  SetRadio(c.hopping ? w.FreqOption2 : w.FreqOption1, true);
  QCheckBox* antennas[] = {w.CBAntenna1, w.CBAntenna2, w.CBAntenna3, w.CBAntenna4};
  for (std::size_t i = 0; i < c.antenna.size(); ++i) antennas[i]->setChecked(c.antenna[i]);
  SetRadio(w.Check6B, c.check6B);
  SetRadio(w.Check6C, c.check6C);
  SetRadio(w.Check6C_multi, c.check6CMulti);
  SetRadio(w.Check6C6B, c.check6C6B);
  SetRadio(c.buzzerOn ? w.bzz1 : w.bzz2, true);
  // The reader's secret is only written when it changes, so the defaults
  // (which keep it) leave the switch and the field exactly as they were.
  if (c.encryptEnabled != !w.optEncrypt1->isChecked())
    SetRadio(c.encryptEnabled ? w.optEncrypt2 : w.optEncrypt1, true);
  if (w.txtPassword->text() != Text(c.password)) w.txtPassword->setText(Text(c.password));
}

void TmainFrm::FillLists() {
  WorkMode->addItems(
      {QStringLiteral("Command"), QStringLiteral("Timing read"), QStringLiteral("Trigger read")});
  OutputMode->addItems({QStringLiteral("1-RS232"), QStringLiteral("2-RS485"),
                        QStringLiteral("3-TCPIP"), QStringLiteral("4-CANBUS"),
                        QStringLiteral("5-Syris"), QStringLiteral("6-Wiegand26"),
                        QStringLiteral("7-Wiegand34")});
  Trigger->addItems({QStringLiteral("Close"), QStringLiteral("Low level signal")});

  QStringList channels;
  for (const std::string& text :
       ui::form_rules::ChannelListTexts(QLocale::system().decimalPoint().toStdString()))
    channels.append(QString::fromStdString(text));
  for (QComboBox* list : {FixFreq, Hop1, Hop2, Hop3, Hop4, Hop5, Hop6}) list->addItems(channels);

  for (int step = 0; step < ui::form_rules::kPowerItems; ++step)
    Power->addItem(QString::number(step));
}

namespace {
constexpr char kReadOnConnectKey[] = "parameters/readOnConnect";
}

void TmainFrm::SetUpParameterOrigin() {
  // In the room the frequency group leaves right of its first two rows.
  ParameterOriginLine = new ui::widgets::StatusLabel(GroupBox5);
  ParameterOriginLine->setObjectName(QStringLiteral("ParameterOriginLine"));
  ParameterOriginLine->setTextFormat(Qt::PlainText);
  ParameterOriginLine->setGeometry(292, 24, 301, 24);
  ReadOnConnect = new QCheckBox(texts::kReadOnConnect, GroupBox5);
  ReadOnConnect->setObjectName(QStringLiteral("ReadOnConnect"));
  ReadOnConnect->setGeometry(292, 54, 190, 25);
  ReadOnConnect->setChecked(WindowStateValue(QLatin1String(kReadOnConnectKey)).toBool());
  connect(ReadOnConnect, &QCheckBox::toggled, this,
          [](bool on) { StoreWindowState(QLatin1String(kReadOnConnectKey), on); });

  RegionButton = new QPushButton(GroupBox5);
  RegionButton->setObjectName(QStringLiteral("RegionButton"));
  RegionButton->setAccessibleName(texts::kRegionName);
  RegionButton->setGeometry(486, 52, 107, 27);
  connect(RegionButton, &QPushButton::clicked, this, &TmainFrm::RegionClick);
  region_ = ui::window::StoredRegionChoice();
  ShowRegionChoice();

  // Only the operator's own changes: these signals do not come when the
  // window sets the controls.
  const auto edited = [this] {
    if (parameterOrigin_.edited) return;
    ui::window::ParameterOrigin origin = parameterOrigin_;
    origin.edited = true;
    SetParameterOrigin(origin);
  };
  for (QComboBox* list :
       {WorkMode, OutputMode, Trigger, Power, FixFreq, Hop1, Hop2, Hop3, Hop4, Hop5, Hop6})
    connect(list, &QComboBox::activated, this, edited);
  for (QLineEdit* field :
       {ReadInterval, Offset, OutInterval, PulseWidth, PulsePeriod, IDInterval, txtPassword})
    connect(field, &QLineEdit::textEdited, this, edited);
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           FreqOption1, FreqOption2, CBAntenna1, CBAntenna2, CBAntenna3, CBAntenna4, Check6B,
           Check6C, Check6C_multi, Check6C6B, bzz1, bzz2, optEncrypt1, optEncrypt2})
    connect(button, &QAbstractButton::clicked, this, edited);
}

void TmainFrm::SetParameterOrigin(const ui::window::ParameterOrigin& origin) {
  parameterOrigin_ = origin;
  ParameterOriginLine->setText(texts::OriginLine(OriginText(origin, QDate::currentDate())));
  ParameterOriginLine->setToolTip(ParameterOriginLine->text());
}

QString TmainFrm::ReaderAddressText() const {
  return edtOldSerialNo1->text() + QLatin1Char(' ') + edtOldSerialNo2->text();
}

void TmainFrm::ShowReadParameters(const ParameterBlock& block) {
  ShowParameterControls(*this,
                        ui::form_rules::DecodeParameterBlock(block, ParameterControlsOf(*this)));
  SetParameterOrigin({ui::window::ParameterOrigin::Kind::Read, connectedPort_, ReaderAddressText(),
                      QDateTime::currentDateTime()});
}

bool TmainFrm::ReadParametersOnConnect() {
  const reader::Outcome<ParameterBlock> block = Reader().ReadParameters();
  if (ReaderGone(block.exchange)) return false;
  if (block.ok())
    ShowReadParameters(block.value);
  else
    NoteAction(texts::ParametersNotRead(WhyFailed(block.exchange)));
  return true;
}

void TmainFrm::LoadDefaults() {
  // The encryption switch and password stay as they are.
  ShowParameterControls(*this, ui::form_rules::FactoryDefaults(ParameterControlsOf(*this)));
  SetParameterOrigin({});
  // Both bank lists go back to "EPC Bank" (while still empty, at start,
  // there is nothing to select).
  Read6CMem->setCurrentIndex(kEpcBankItem);
  Write6CMem->setCurrentIndex(kEpcBankItem);
}

void TmainFrm::ReadParaClick() {
  // A refusal, or a reply too short to carry the block, must not reach the
  // controls as if the reader had sent those values.
  const reader::Outcome<ParameterBlock> block = Reader().ReadParameters();
  if (ReaderGone(block.exchange)) return;
  if (!block.ok()) {
    ShowMessage(this, texts::kReadFailed, WhyFailed(block.exchange));
    return;
  }
  ShowReadParameters(block.value);
  ShowMessage(this, texts::kReadSucceeded);
}

void TmainFrm::WriteParaClick() {
  if (txtPassword->text().isEmpty()) txtPassword->setText(EmptyPasswordFallback());
  const ParameterControls controls = ParameterControlsOf(*this);
  const ui::form_rules::Converted<ParameterBlock> block =
      ui::form_rules::EncodeParameterBlock(controls);
  if (const auto* error = std::get_if<ConversionError>(&block)) {
    ShowConversionError(this, PasswordFailed(controls) ? MaskedPasswordError(txtPassword) : *error);
    return;
  }
  if (!ConfirmInsideRegion(std::get<ParameterBlock>(block))) return;
  const auto written = Reader().WriteParameters(std::get<ParameterBlock>(block));
  if (ReaderGone(written.exchange)) return;
  if (written.ok()) {
    // The operator learns what went to the reader, and the page now holds
    // the reader's values.
    NoteAction(
        SavedText(parameterOrigin_, connectedPort_, ReaderAddressText(), QDate::currentDate()));
    SetParameterOrigin({ui::window::ParameterOrigin::Kind::Written, connectedPort_,
                        ReaderAddressText(), QDateTime::currentDateTime()});
    ShowMessage(this, texts::kSetSucceeded);
  } else
    ShowMessage(this, texts::kSetFailed, WhyFailed(written.exchange));
}

void TmainFrm::DefaultParaClick() { LoadDefaults(); }

void TmainFrm::ShowRegionChoice() {
  const reader::Region* region = ui::window::RegionOf(region_);
  RegionButton->setText(
      region
          ? texts::RegionButton(QString::fromUtf8(region->id.data(), region->id.size()).toUpper())
          : texts::kRegionNone);
  RegionButton->setToolTip(
      region ? texts::RegionTip(QString::fromUtf8(region->title.data(), region->title.size()))
             : texts::kRegionNoneTip);
}

void TmainFrm::RegionClick() {
  ui::window::RegionDialog dialog(this, region_, [this](const reader::RegionPreset& preset) {
    ParameterControls controls = ParameterControlsOf(*this);
    controls.hopping = preset.hopping;
    if (preset.hopping)
      for (std::size_t i = 0; i < controls.hop.size() && i < preset.channels.size(); ++i)
        controls.hop[i] = preset.channels[i];
    else
      controls.fixFreq = preset.channels.front();
    ShowParameterControls(*this, controls);
    ui::window::ParameterOrigin origin = parameterOrigin_;
    origin.edited = true;
    SetParameterOrigin(origin);
  });
  if (dialog.exec() != QDialog::Accepted) return;
  region_ = dialog.Choice();
  ui::window::StoreRegionChoice(region_);
  ShowRegionChoice();
}

bool TmainFrm::ConfirmInsideRegion(const ParameterBlock& block) {
  const reader::Region* region = ui::window::RegionOf(region_);
  if (!region) return true;
  const std::vector<std::string> outside =
      reader::OutsideRegion(block, *region, region_.installation);
  if (outside.empty()) return true;
  QStringList lines;
  for (const std::string& line : outside) lines << QString::fromStdString(line);
  QMessageBox ask(
      QMessageBox::Warning, windowTitle(),
      texts::OutsideRegion(QString::fromUtf8(region->title.data(), region->title.size())),
      QMessageBox::Yes | QMessageBox::No, this);
  ask.setObjectName(QStringLiteral("outsideRegion"));
  ask.setInformativeText(lines.join(QLatin1Char('\n')));
  ask.button(QMessageBox::Yes)->setText(texts::kSendAnyway);
  ask.button(QMessageBox::No)->setText(texts::kDoNotSend);
  ask.setDefaultButton(QMessageBox::No);
  return ask.exec() == QMessageBox::Yes;
}
