// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "ui/form_rules/int_text.h"

class QWidget;

namespace ui::widgets {

// Every outcome the window reports goes through here: a modal box with the
// text and one OK button (or, under a MessageCapture, into its list). A
// detail, when given, is one more line under the text (why it happened).
void ShowMessage(QWidget* parent, const QString& text, const QString& detail = {});
// What the box shows: the text, and the detail on the line under it.
QString MessageBoxText(const QString& text, const QString& detail);

// Shows "'<text>' is not a valid integer value" for a field that failed the
// integer conversion. The handler that called it stops and sends nothing.
void ShowConversionError(QWidget* parent, const form_rules::ConversionError& error);

// A field's text as a decimal / hexadecimal integer; on failure the
// conversion message has been shown and the result is empty.
std::optional<std::int32_t> DecimalFieldValue(QWidget* parent, const QString& text);
std::optional<std::int32_t> HexFieldValue(QWidget* parent, const QString& text);

// Test hook: while one lives, messages are recorded instead of shown.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const QStringList& Messages() const { return messages_; }
  // The detail line of each message, in the same order (empty: none).
  const QStringList& Details() const { return details_; }
  void Clear() {
    messages_.clear();
    details_.clear();
  }

 private:
  friend void ShowMessage(QWidget*, const QString&, const QString&);
  QStringList messages_;
  QStringList details_;
  MessageCapture* previous_;
};

}  // namespace ui::widgets
