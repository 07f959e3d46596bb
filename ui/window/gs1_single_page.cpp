// SPDX-License-Identifier: Apache-2.0
#include "ui/window/gs1_single_page.h"

#include <QLabel>
#include <QPushButton>

#include "gs1/epc_decode.h"
#include "gs1/tid_decode.h"
#include "ui/form_rules/tag_memory_form.h"
#include "ui/window/compose_epc_dialog.h"
#include "ui/window/display_text.h"
#include "ui/window/main_window.h"
#include "wire/hex_text.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;

namespace {

// Adds decoded GS1 views to the single-tag page and fills its write fields from a dialog. Both
// read-outs are driven by textChanged: each change of the EPC or read-data field is parsed to
// bytes by one shared helper, then decoded into a label. Composing runs the other way: an accepted
// dialog sets the write data, bank, start and length, and sends nothing to the reader.
constexpr int kEpcStartItem = 0;  // word 2, where the EPC starts

// The field's hexadecimal pairs as bytes; empty when any is not one.
std::vector<std::uint8_t> FieldBytes(const QString& text) {
  std::vector<std::uint8_t> bytes;
  for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int v = pair.toInt(&ok, 16);
    // One bad group voids the whole text: "E2 0" gives no bytes, not just E2, so a half-typed
    // value is never decoded.
    if (!ok || pair.size() != 2) return {};
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return bytes;
}

QLabel* Line(QWidget* parent, const char* name, QRect place) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setGeometry(place);
  return label;
}

}  // namespace

// Needs the window's pages already set up, since it uses their controls at once; the window, as
// QObject parent, deletes this object.
Gs1SinglePage::Gs1SinglePage(TmainFrm* window) : QObject(window), w_(window) {
  // In the free room under each group's own controls.
  EpcIdentity = Line(w_->GroupBox13, "EpcIdentity", QRect(104, 58, 481, 18));
  TidLine = Line(w_->GroupBox14, "TidLine", QRect(112, 170, 473, 18));
  Compose = new QPushButton(QStringLiteral("Com&pose EPC…"), w_->GroupBox15);
  Compose->setObjectName(QStringLiteral("ComposeEpc"));
  Compose->setGeometry(464, 30, 121, 25);
  connect(w_->ID6C, &QLineEdit::textChanged, this, &Gs1SinglePage::ShowEpcIdentity);
  connect(w_->Read6CData, &QLineEdit::textChanged, this, &Gs1SinglePage::ShowTidLine);
  connect(Compose, &QPushButton::clicked, this, &Gs1SinglePage::OpenCompose);
}

void Gs1SinglePage::ShowEpcIdentity() {
  const auto bytes = FieldBytes(w_->ID6C->text());
  EpcIdentity->setText(
      bytes.empty() ? QString() : QString::fromStdString(gs1::Describe(gs1::DecodeEpc(bytes))));
}

void Gs1SinglePage::ShowTidLine() {
  const auto bytes = FieldBytes(w_->Read6CData->text());
  // Bank and address are looked up only when the data text changes; picking another bank alone
  // leaves the line as it was.
  if (bytes.empty() ||
      ui::form_rules::BankOfItem(w_->Read6CMem->currentIndex()) != reader::Bank::Tid) {
    TidLine->clear();
    return;
  }
  const int word = ui::form_rules::WordAddress(w_->Read6CAddr->currentIndex());
  TidLine->setText(QString::fromStdString(gs1::DescribeTidFrom(word, bytes)));
}

void Gs1SinglePage::OpenCompose() {
  auto* dialog = new ComposeEpcDialog(w_);
  // open() returns at once, so the dialog lives on the heap and deletes itself once closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    const auto& epc = dialog->Epc();
    w_->Write6CData->setText(HexText(epc).trimmed());
    w_->Write6CMem->setCurrentIndex(TmainFrm::kEpcBankItem);
    w_->Write6CAddr->setCurrentIndex(kEpcStartItem);
    const int length = w_->Write6CLength->findText(QString::number(epc.size()));
    // findText gives -1 for a size the list lacks; the length chosen before then stays.
    if (length >= 0) w_->Write6CLength->setCurrentIndex(length);
  });
  dialog->open();
}
