// SPDX-License-Identifier: Apache-2.0
#include "ui/widgets/message_box.h"

#include <QMessageBox>

#include "ui/window/operator_texts.h"

namespace ui::widgets {

namespace {
// The innermost living capture, or null when messages go to the screen.
MessageCapture* activeCapture = nullptr;
}

// Captures nest as a stack through previous_, so they must end in the reverse order of their
// making; otherwise the destructor would put back a pointer to a capture already gone.
MessageCapture::MessageCapture() : previous_(activeCapture) { activeCapture = this; }

MessageCapture::~MessageCapture() { activeCapture = previous_; }

void ShowMessage(QWidget* parent, const QString& text, const QString& detail) {
  if (activeCapture) {
    // Both lists grow together, an empty detail included, so that one index finds a message and
    // its detail.
    activeCapture->messages_.append(text);
    activeCapture->details_.append(detail);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString(), MessageBoxText(text, detail), QMessageBox::Ok,
                  parent);
  // Texts echo what the operator typed: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  // Blocks in a nested event loop until the operator closes the box, so the caller goes on only
  // afterwards.
  box.exec();
}

QString MessageBoxText(const QString& text, const QString& detail) {
  return detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
}

void ShowConversionError(QWidget* parent, const form_rules::ConversionError& error) {
  ShowMessage(parent, window::texts::ConversionMessage(QString::fromStdString(error.text)));
}

namespace {
// Shared end of both field conversions: the error is shown here, before the empty result goes
// back, so a caller only has to stop and must not report it again.
std::optional<std::int32_t> ValueOrMessage(QWidget* parent,
                                           const form_rules::Converted<std::int32_t>& result) {
  if (const auto* error = std::get_if<form_rules::ConversionError>(&result)) {
    ShowConversionError(parent, *error);
    return std::nullopt;
  }
  return std::get<std::int32_t>(result);
}
}  // namespace

std::optional<std::int32_t> DecimalFieldValue(QWidget* parent, const QString& text) {
  return ValueOrMessage(parent, form_rules::FieldToInt(text.toStdString()));
}

std::optional<std::int32_t> HexFieldValue(QWidget* parent, const QString& text) {
  return ValueOrMessage(parent, form_rules::HexFieldToInt(text.toStdString()));
}

}  // namespace ui::widgets
