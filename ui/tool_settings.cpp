#include "ui/tool_settings.h"

#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>
#include <cerrno>
#include <cstring>

namespace {

// Used only when the settings file does not name the passwords.
const QString kFactoryStartPassword = QStringLiteral("9427");
const QString kDefaultFallback = QStringLiteral("0");

// Two short keys need a few hundred bytes; anything far larger is not a file
// written for this tool, and reading it whole would hold up the start.
constexpr off_t kMaxSettingsBytes = 64 * 1024;

// Why the file at path must not be opened, or empty when it may be (or
// when there is none: then the defaults apply without a word).
QString Refusal(const QString& path) {
  struct stat info {};
  // stat, not open: opening a FIFO would wait for a writer that never comes.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  if (S_ISFIFO(info.st_mode)) return QStringLiteral("a FIFO");
  if (S_ISDIR(info.st_mode)) return QStringLiteral("a directory");
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return QStringLiteral("a device");
  if (!S_ISREG(info.st_mode)) return QStringLiteral("not a regular file");
  if (info.st_size > kMaxSettingsBytes)
    return QStringLiteral("larger than %1 bytes").arg(kMaxSettingsBytes);
  return {};
}

// Notes a refused file once, not on every read of the settings.
void NoteRefusal(const QString& path, const QString& why) {
  static QString lastNoted;
  const QString note = QStringLiteral("uhfdesk: settings file %1 ignored (%2); using the defaults")
                           .arg(path, why);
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
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/uhfdesk/uhfdesk.ini");
}

QString StartPassword() { return ReadSetting(kStartPasswordKey, kFactoryStartPassword); }

QString EmptyPasswordFallback() { return ReadSetting(kEmptyPasswordFallbackKey, kDefaultFallback); }
