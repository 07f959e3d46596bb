// SPDX-License-Identifier: Apache-2.0
#include "ui/settings/tool_settings.h"

#include <filesystem>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>
#include <cerrno>
#include <cstring>

#include "port/settings_file.h"
#include "reader/parameter_fields.h"

namespace ui::settings {

namespace {

// Used only when the settings file does not name the passwords: the
// reader's own factory password.
const QString kFactoryStartPassword =
    QString::number(reader::Field(reader::Param::Password).factory[0]);
const QString kDefaultFallback = QStringLiteral("0");

// Two short keys need a few hundred bytes; anything far larger is not a file
// written for this tool, and reading it whole would hold up the start.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// Why the file at path must not be opened, or empty when it may be (or
// when there is none: then the defaults apply without a word).
QString Refusal(const QString& path) {
  return QString::fromStdString(port::SettingsFileRefusal(path.toStdString(), kMaxSettingsBytes));
}

// Notes a refused file once, not on every read of the settings.
void NoteRefusal(const QString& path, const QString& why) {
  static QString lastNoted;
  const QString note =
      QStringLiteral("uhfdesk: settings file %1 ignored (%2); using the defaults").arg(path, why);
  if (note == lastNoted) return;
  lastNoted = note;
  qWarning().noquote() << note;
}

// The look and the read are two steps, but the folder is the user's own:
// nobody else can swap the file in between.
QString ReadSetting(const char* key, const QString& absent) {
  const QString path = ToolSettingsFile();
  if (const QString why = Refusal(path); !why.isEmpty()) {
    NoteRefusal(path, why);
    return absent;
  }
  QSettings settings(path, QSettings::IniFormat);
  return settings.value(QLatin1String(key), absent).toString();
}

}  // namespace

QString ToolSettingsFile() {
#ifdef Q_OS_WIN
  // Beside window.ini in the roaming application data (Qt's generic
  // configuration folder there is the local one).
  const QSettings state(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("uhfdesk"),
                        QStringLiteral("window"));
  return QFileInfo(state.fileName()).absolutePath() + QStringLiteral("/uhfdesk.ini");
#else
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/uhfdesk/uhfdesk.ini");
#endif
}

QString StartPassword() { return ReadSetting(kStartPasswordKey, kFactoryStartPassword); }

QString EmptyPasswordFallback() { return ReadSetting(kEmptyPasswordFallbackKey, kDefaultFallback); }

}  // namespace ui::settings
