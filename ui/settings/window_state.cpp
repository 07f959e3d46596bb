// SPDX-License-Identifier: Apache-2.0
#include "ui/settings/window_state.h"

#include <QSettings>

namespace ui::settings {

QVariant WindowStateValue(const QString& key) {
  const QSettings state(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("uhfdesk"),
                        QStringLiteral("window"));
  return state.value(key);
}

void StoreWindowState(const QString& key, const QVariant& value) {
  QSettings state(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("uhfdesk"),
                  QStringLiteral("window"));
  state.setValue(key, value);
}

}  // namespace ui::settings
