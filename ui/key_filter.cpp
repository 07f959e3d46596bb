/*
 * Hooks a callback into a field's key presses through a Qt event filter, so each typed character
 * can be vetoed before the field handles it. The two predicates are plain character tests that
 * such a callback can use.
 */
#include "ui/key_filter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {
constexpr char16_t kBackspace = 8;

class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QObject* parent, KeyPressHandler handler)
      : QObject(parent), handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QString text = key->text();
    // Backspace is set by key code, so the handler gets 8 whatever text the event carries.
    if (key->key() == Qt::Key_Backspace) text = QString(QChar(kBackspace));
    if (text.size() != 1) return false;
    QChar typed = text.front();
    if (typed.unicode() < 32 && typed.unicode() != kBackspace) return false;
    // Only a null result matters: any other replacement is dropped, because the original event
    // goes on to the field.
    handler_(typed);
    return typed.isNull();  // true: swallowed, the field never sees it
  }

 private:
  KeyPressHandler handler_;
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

// The field is the filter's parent, so the filter and its handler are destroyed with it.
void InstallKeyPress(QWidget* field, KeyPressHandler handler) {
  field->installEventFilter(new KeyPressFilter(field, std::move(handler)));
}
