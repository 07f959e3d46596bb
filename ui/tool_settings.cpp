#include "ui/tool_settings.h"

#include <QSettings>

namespace {

// Used only when the settings file does not name the passwords.
const QString kFactoryStartPassword = QStringLiteral("9427");
const QString kDefaultFallback = QStringLiteral("0");

// The ini format keeps the file where QSettings::setPath points it on every
// platform, so tests can move it to a folder of their own.
QString ReadSetting(const char* key, const QString& absent) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("uhfdesk"),
                     QStringLiteral("uhfdesk"));
  return settings.value(QLatin1String(key), absent).toString();
}

}  // namespace

QString StartPassword() { return ReadSetting(kStartPasswordKey, kFactoryStartPassword); }

QString EmptyPasswordFallback() { return ReadSetting(kEmptyPasswordFallbackKey, kDefaultFallback); }
