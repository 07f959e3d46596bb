#pragma once
// Shared pieces of the window tests: a private COM link folder, and sending
// typed characters to a field the way the keyboard does.
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <string>

#include "link/com_names.h"

// Points ${XDG_CONFIG_HOME} at a fresh folder for the life of the object, so
// COMn resolves to links the test makes (or to nothing).
class TempConfigHome {
 public:
  TempConfigHome() {
    char tmpl[] = "/tmp/uhfdesk-ui-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    if (const char* old = ::getenv("XDG_CONFIG_HOME")) {
      hadOld_ = true;
      old_ = old;
    }
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    std::filesystem::create_directories(ComLinkFolder());
  }
  ~TempConfigHome() {
    if (hadOld_) ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void MapCom(int n, const std::string& target) const {
    const auto link = ComLinkFolder() + "/com" + std::to_string(n);
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link);
  }

 private:
  std::string dir_, old_;
  bool hadOld_ = false;
};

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
