// SPDX-License-Identifier: Apache-2.0
#include "ui/window/compose_epc_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "gs1/epc_encode.h"
#include "ui/window/display_text.h"

namespace ui::window {

namespace {

// The schemes an operator composes, with what the key field takes.
struct Choice {
  // The combo box shows this text, and Update() reads the other two fields of the same row when
  // the choice changes.
  const char* name;
  gs1::Scheme scheme;
  const char* keyHint;
};
// The row order is the combo box order: the constructor adds one item per row and Update() uses
// the current index as the row number, so index 2 is SSCC-96. Sorting the combo box or adding an
// item outside this table would pair a name with another row's scheme.
constexpr Choice kChoices[] = {
    {"SGTIN-96", gs1::Scheme::Sgtin96, "GTIN-14"},
    {"SGTIN-198", gs1::Scheme::Sgtin198, "GTIN-14"},
    {"SSCC-96", gs1::Scheme::Sscc96, "SSCC-18 (no serial)"},
    {"SGLN-96", gs1::Scheme::Sgln96, "GLN-13 (serial: extension)"},
    {"SGLN-195", gs1::Scheme::Sgln195, "GLN-13 (serial: extension)"},
    {"GRAI-96", gs1::Scheme::Grai96, "GRAI without serial"},
    {"GRAI-170", gs1::Scheme::Grai170, "GRAI without serial"},
    {"GIAI-96", gs1::Scheme::Giai96, "company prefix (serial: asset reference)"},
    {"GIAI-202", gs1::Scheme::Giai202, "company prefix (serial: asset reference)"},
};

}  // namespace

ComposeEpcDialog::ComposeEpcDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ComposeEpcDialog"));
  setWindowTitle(QStringLiteral("Compose EPC"));
  Scheme = new QComboBox(this);
  for (const auto& c : kChoices) Scheme->addItem(QString::fromLatin1(c.name));
  Key = new QLineEdit(this);
  PrefixDigits = new QSpinBox(this);
  PrefixDigits->setRange(6, 12);
  PrefixDigits->setValue(7);
  Filter = new QSpinBox(this);
  Filter->setRange(0, 7);
  Filter->setValue(1);
  Serial = new QLineEdit(this);
  Result = new QLabel(this);
  // Error texts and tag URIs are shown literally, so a character such as < is not taken for
  // markup.
  Result->setTextFormat(Qt::PlainText);
  Result->setWordWrap(true);
  Result->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A new width rewraps the text, and the label learns of it through its own resize event;
  // eventFilter() picks that up.
  Result->installEventFilter(this);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("&Scheme"), Scheme);
  form->addRow(QStringLiteral("GS1 &key"), Key);
  form->addRow(QStringLiteral("Company &prefix digits"), PrefixDigits);
  form->addRow(QStringLiteral("&Filter"), Filter);
  form->addRow(QStringLiteral("Se&rial"), Serial);
  form->addRow(Result);
  form->addRow(Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Scheme, &QComboBox::currentIndexChanged, this, &ComposeEpcDialog::Update);
  connect(Key, &QLineEdit::textChanged, this, &ComposeEpcDialog::Update);
  connect(Serial, &QLineEdit::textChanged, this, &ComposeEpcDialog::Update);
  connect(PrefixDigits, &QSpinBox::valueChanged, this, &ComposeEpcDialog::Update);
  connect(Filter, &QSpinBox::valueChanged, this, &ComposeEpcDialog::Update);
  // The connections start only once every field exists, so filling the fields above ran no
  // Update(). This first call sets the key hint and the state of OK.
  Update();
}

void ComposeEpcDialog::Update() {
  // With no item chosen the index is -1, which would read before the table; it falls back to row
  // 0.
  const Choice& c = kChoices[std::max(0, Scheme->currentIndex())];
  Key->setPlaceholderText(QString::fromLatin1(c.keyHint));
  const auto encoded =
      gs1::EncodeKey(c.scheme, Key->text().trimmed().toStdString(), PrefixDigits->value(),
                     Filter->value(), Serial->text().trimmed().toStdString());
  // Assigned on failure too, so the bytes of an earlier valid entry are not kept.
  epc_ = encoded.bytes;
  // An empty key shows no error, though OK still follows the encoder's answer. The second result
  // line is decoded from the finished bytes, so it shows what they say and does not echo the
  // fields.
  if (Key->text().trimmed().isEmpty())
    Result->setText(QString());
  else if (encoded.ok())
    Result->setText(HexText(epc_).trimmed() + QStringLiteral("\n") +
                    QString::fromStdString(gs1::DecodeEpc(epc_).tagUri));
  else
    Result->setText(QString::fromStdString(encoded.error));
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(encoded.ok());
  FitResult();
}

void ComposeEpcDialog::FitResult() {
  // A wrapped label gets no height for its lines from the dialog's layout:
  // the room for all of them is asked for here, and the dialog grows to it.
  const int needed = std::max(0, Result->heightForWidth(Result->width()));  // -1: no text
  // A new minimum can resize the label, which leads back here through eventFilter(). At the same
  // width the height comes out equal, and the chain ends.
  if (needed != Result->minimumHeight()) Result->setMinimumHeight(needed);
}

bool ComposeEpcDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Result && event->type() == QEvent::Resize) FitResult();
  // The resize is only observed: it still goes on to the label.
  return QDialog::eventFilter(watched, event);
}

}  // namespace ui::window
