// SPDX-License-Identifier: Apache-2.0
#pragma once
// Shared pieces of the window tests: a private COM link folder, and sending
// typed characters to a field the way the keyboard does.
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/temp_config_home.h"
#include "ui/window/exchange_runner.h"

// Failures show texts as text, not as lists of bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < texts.size(); ++i)
    *os << (i ? ", " : "") << '"' << texts[i].toStdString() << '"';
  *os << '}';
}

// Runs the event loop until done() or the time is up.
template <typename Done>
void ProcessEventsUntil(Done done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A button's caption as the window shows it: without the "&" that marks
// its mnemonic letter ("&&" shows one "&").
inline QString ShownCaption(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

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

// Counts the exchanges a window starts, for the life of the object.
class ExchangeCounter {
 public:
  explicit ExchangeCounter(ui::window::ExchangeRunner& runner) : runner_(runner) {
    runner_.SetHookForTesting([this](const CommandFrame&) { ++count_; });
  }
  ~ExchangeCounter() { runner_.SetHookForTesting(nullptr); }
  ExchangeCounter(const ExchangeCounter&) = delete;
  ExchangeCounter& operator=(const ExchangeCounter&) = delete;
  int Count() const { return count_; }

 private:
  ui::window::ExchangeRunner& runner_;
  int count_ = 0;
};
