// SPDX-License-Identifier: Apache-2.0
#include "ui/settings/window_state.h"

#include <QSettings>
#include <QtGlobal>
#include <string>

#include "port/com_names.h"
#include "port/settings_file.h"

namespace ui::settings {

namespace {

// QSettings reads the whole file when it opens it and would wait for ever
// on a FIFO: the file is looked at first, and one that is refused is
// neither read nor written (noted once per reason).
bool Usable() {
  const std::string folder = UserConfigFolder();
  if (folder.empty()) return true;  // QSettings finds no file either
  const std::string path = folder + "/window.ini";
  const std::string why = port::SettingsFileRefusal(path);
  if (why.empty()) return true;
  static std::string lastNoted;
  if (why != lastNoted) {
    qWarning().noquote() << QStringLiteral("uhfdesk: %1 ignored (%2): nothing is remembered")
                                .arg(QString::fromStdString(path), QString::fromStdString(why));
    lastNoted = why;
  }
  return false;
}

}  // namespace

QVariant WindowStateValue(const QString& key) {
  if (!Usable()) return {};
  const QSettings state(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("uhfdesk"),
                        QStringLiteral("window"));
  return state.value(key);
}

void StoreWindowState(const QString& key, const QVariant& value) {
  if (!Usable()) return;
  QSettings state(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("uhfdesk"),
                  QStringLiteral("window"));
  state.setValue(key, value);
}

}  // namespace ui::settings
