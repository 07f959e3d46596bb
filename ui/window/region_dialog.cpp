// SPDX-License-Identifier: Apache-2.0
#include "ui/window/region_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "reader/channel_table.h"
#include "ui/settings/window_state.h"

namespace ui::window {
namespace {

// Lets the operator choose a region with antenna gain and cable loss, and keeps that choice under
// three window-state keys. The two storage functions stand apart from the dialog, which calls
// neither of them. Inside the dialog the widgets themselves hold the choice: Choice() reads them
// afresh, RegionOf turns the id into a region, and both the facts text and the preset button work
// from that result. A preset leaves the dialog through the apply_ callback, not through Choice().
constexpr char kIdKey[] = "region/id";
constexpr char kGainKey[] = "region/antennaGainDbi";
constexpr char kLossKey[] = "region/cableLossDb";
// Shared by the spin boxes and by the clamps on stored values, so what is read back fits the range
// the boxes accept.
constexpr double kMostDb = 30;

// The size is passed along because a string_view need not end in a zero byte.
QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Channel indexes count from 0 but are shown from 1: index 0 reads "1 (…)" with its frequency in
// the brackets.
QString ChannelsText(const std::vector<int>& channels) {
  QStringList texts;
  for (int k : channels)
    texts << QStringLiteral("%1 (%2)").arg(k + 1).arg(
        QString::fromStdString(reader::MegahertzText(reader::ChannelKHz(k))));
  return texts.join(QStringLiteral(", "));
}

QDoubleSpinBox* DecibelBox(QWidget* parent, const QString& name, double value) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  box->setRange(0, kMostDb);
  box->setDecimals(1);
  box->setSingleStep(0.5);
  box->setValue(value);
  return box;
}

}  // namespace

RegionChoice StoredRegionChoice() {
  using settings::WindowStateValue;
  RegionChoice choice;
  // The id is taken as stored; whether it names a known region is settled in RegionOf.
  choice.id = WindowStateValue(QLatin1String(kIdKey)).toString();
  choice.installation.antennaGainDbi =
      std::clamp(WindowStateValue(QLatin1String(kGainKey)).toDouble(), 0.0, kMostDb);
  choice.installation.cableLossDb =
      std::clamp(WindowStateValue(QLatin1String(kLossKey)).toDouble(), 0.0, kMostDb);
  return choice;
}

// Gain and loss go in as given; the limits are applied when StoredRegionChoice reads them.
void StoreRegionChoice(const RegionChoice& choice) {
  settings::StoreWindowState(QLatin1String(kIdKey), choice.id);
  settings::StoreWindowState(QLatin1String(kGainKey), choice.installation.antennaGainDbi);
  settings::StoreWindowState(QLatin1String(kLossKey), choice.installation.cableLossDb);
}

const reader::Region* RegionOf(const RegionChoice& choice) {
  return choice.id.isEmpty() ? nullptr : reader::FindRegion(choice.id.toStdString());
}

RegionDialog::RegionDialog(QWidget* parent, const RegionChoice& choice, ApplyPreset apply)
    : QDialog(parent), apply_(std::move(apply)) {
  setWindowTitle(QStringLiteral("Region"));
  region_ = new QComboBox(this);
  region_->setObjectName(QStringLiteral("region"));
  // This entry has to stay first: index 0 is the fallback below, and its empty id is what RegionOf
  // takes as no region.
  region_->addItem(QStringLiteral("None (nothing is checked)"), QString());
  for (const reader::Region& r : reader::Regions()) region_->addItem(Text(r.title), Text(r.id));
  const reader::Region* chosen = RegionOf(choice);
  // An id without a region selects "None", so accepting the dialog then yields an empty id in
  // place of the unknown one.
  region_->setCurrentIndex(chosen ? region_->findData(Text(chosen->id)) : 0);
  gain_ = DecibelBox(this, QStringLiteral("antennaGain"), choice.installation.antennaGainDbi);
  loss_ = DecibelBox(this, QStringLiteral("cableLoss"), choice.installation.cableLossDb);
  facts_ = new QLabel(this);
  facts_->setObjectName(QStringLiteral("facts"));
  facts_->setWordWrap(true);
  // Plain text shows the regulation and note literally and keeps the line breaks ShowRegion puts
  // between the facts.
  facts_->setTextFormat(Qt::PlainText);
  facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  facts_->setMinimumWidth(420);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Region"), region_);
  form->addRow(QStringLiteral("Antenna &gain (dBi)"), gain_);
  form->addRow(QStringLiteral("Cable &loss (dB)"), loss_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // ActionRole neither accepts nor rejects, so the dialog stays open after a preset is applied.
  applyPreset_ = buttons->addButton(QStringLiteral("&Apply preset"), QDialogButtonBox::ActionRole);
  applyPreset_->setObjectName(QStringLiteral("applyPreset"));
  applyPreset_->setToolTip(
      QStringLiteral("Sets the page's frequency controls; nothing is sent until Save"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(facts_);
  layout->addWidget(buttons);

  // Connected after the list is filled: adding the first item already changes the index, at a time
  // when facts_ and applyPreset_ are not yet set.
  connect(region_, &QComboBox::currentIndexChanged, this, [this] { ShowRegion(); });
  connect(applyPreset_, &QPushButton::clicked, this, [this] {
    if (const reader::Region* r = RegionOf(Choice())) apply_(reader::PresetFor(*r));
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The initial selection came before the connection, so the first text and button state are set
  // by hand.
  ShowRegion();
}

RegionChoice RegionDialog::Choice() const {
  return {region_->currentData().toString(), {gain_->value(), loss_->value()}};
}

// Rebuilds the whole text from the current selection. Gain and loss do not enter into it, so their
// boxes need no connection to this method.
void RegionDialog::ShowRegion() {
  const reader::Region* r = RegionOf(Choice());
  QStringList lines;
  if (!r) {
    lines << QStringLiteral("With no region, Save sends the page's values unchecked.");
  } else {
    const reader::RegionPreset preset = reader::PresetFor(*r);
    lines << QStringLiteral("Regulation: ") + Text(r->source);
    const std::vector<int> legal = reader::LegalChannels(*r);
    lines << (legal.empty()
                  ? QStringLiteral("Legal channels on the reader's grid: none")
                  : QStringLiteral("Legal channels on the reader's grid: ") + ChannelsText(legal));
    // A preset without channels gets no line here, and the button is disabled on the same
    // condition.
    if (!preset.channels.empty())
      lines << (preset.hopping ? QStringLiteral("Preset: hopping over ")
                               : QStringLiteral("Preset: fixed on ")) +
                   ChannelsText(preset.channels);
    if (!r->note.empty()) lines << QStringLiteral("Note: ") + Text(r->note);
    lines << QStringLiteral(
        "Power is read as dBm at the reader's port; EIRP = power + gain "
        "\u2212 loss, ERP = EIRP \u2212 2.15 dB.");
    applyPreset_->setEnabled(!preset.channels.empty());
  }
  if (!r) applyPreset_->setEnabled(false);
  facts_->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace ui::window
