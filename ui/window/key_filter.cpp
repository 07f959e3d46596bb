// SPDX-License-Identifier: Apache-2.0
#include "ui/window/key_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace ui::window {

namespace {
constexpr char16_t kBackspace = 8;
// Handed to the handler for a character outside the Basic Multilingual
// Plane, which one QChar cannot hold: no filter lets it through.
constexpr char16_t kReplacement = 0xFFFD;

// Control characters (C0, U+007F, C1) type nothing: Delete carries U+007F on
// X11, Ctrl chords carry C0 codes. They pass like Backspace.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QObject* parent, KeyPressHandler handler)
      : QObject(parent), handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress)
      return FilterKey(watched, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::InputMethod)
      return FilterCommit(watched, static_cast<QInputMethodEvent*>(event));
    return QObject::eventFilter(watched, event);
  }

 private:
  // Runs every character of a text through the handler, one by one as the
  // keyboard would have typed them; control characters are not typing.
  QString Filtered(const QString& text) const {
    QString kept;
    for (char32_t c : text.toUcs4()) {
      if (IsControl(c) && c != kBackspace) {
        kept.append(QChar(static_cast<char16_t>(c)));
        continue;
      }
      QChar typed = c > 0xFFFF ? QChar(kReplacement) : QChar(static_cast<char16_t>(c));
      handler_(typed);
      if (typed.isNull()) continue;
      if (c > 0xFFFF && typed.unicode() == kReplacement)
        kept.append(QString::fromUcs4(&c, 1));
      else
        kept.append(typed);
    }
    return kept;
  }

  bool FilterKey(QObject* watched, QKeyEvent* key) {
    QString text = key->text();
    if (key->key() == Qt::Key_Backspace) text = QString(QChar(kBackspace));
    if (text.isEmpty()) return false;
    const QString kept = Filtered(text);
    if (kept == text) return false;  // all let through: the field edits as usual
    // Some or all swallowed: the field never sees the key, and gets only the
    // printable characters let through.
    QString insertable;
    for (QChar c : kept)
      if (!IsControl(c.unicode())) insertable.append(c);
    if (auto* field = qobject_cast<QLineEdit*>(watched); field && !insertable.isEmpty())
      field->insert(insertable);
    return true;
  }

  // Text an input method commits bypasses the key presses: filter it too,
  // and hand the field the same event with only the characters let through.
  bool FilterCommit(QObject* watched, QInputMethodEvent* event) {
    const QString text = event->commitString();
    if (text.isEmpty() || resending_) return false;
    const QString kept = Filtered(text);
    if (kept == text) return false;
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    resending_ = true;
    QCoreApplication::sendEvent(watched, &filtered);
    resending_ = false;
    return true;
  }

  KeyPressHandler handler_;
  bool resending_ = false;
};
}  // namespace

bool DecimalKeyAllowed(QChar key) {
  const char16_t c = key.unicode();
  return c == kBackspace || (c >= u'0' && c <= u'9');
}

bool HexKeyAllowed(QChar key) {
  const char16_t c = key.unicode();
  return DecimalKeyAllowed(key) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

void InstallKeyPress(QWidget* field, KeyPressHandler handler) {
  field->installEventFilter(new KeyPressFilter(field, std::move(handler)));
}

}  // namespace ui::window
