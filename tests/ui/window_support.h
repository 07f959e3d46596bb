#pragma once
// Shared pieces of the window tests: a private COM link folder, and sending
// typed characters to a field the way the keyboard does.
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <string>

#include "common/temp_config_home.h"

// One key press and release carrying the character, as typing sends it.
inline void TypeKey(QWidget* field, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(field, &release);
}

inline void TypeText(QWidget* field, const QString& text) {
  for (QChar c : text) {
    const Qt::Key key = c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
    TypeKey(field, key, QString(c));
  }
}
