// SPDX-License-Identifier: Apache-2.0
#include "ui/window/enter_action.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace ui::window {

namespace {

class EnterFilter : public QObject {
 public:
  EnterFilter(QWidget* field, QAbstractButton* button) : QObject(field), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl/Alt+Enter are left to the field (and the shortcut map).
    const auto others = key->modifiers() & ~Qt::KeypadModifier;
    if (!enter || others != Qt::NoModifier) return false;
    if (button_->isEnabled()) button_->click();
    return true;  // never the field's own Enter, so no dialog default fires either
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

void InstallEnterAction(QWidget* field, QAbstractButton* button) {
  field->installEventFilter(new EnterFilter(field, button));
}

}  // namespace ui::window
