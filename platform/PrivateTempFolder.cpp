#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <mutex>
#include <sys/stat.h>

#include "platform/Log.h"

namespace {
std::mutex& folderMutex() {
  static std::mutex m;
  return m;
}
QString& overridePath() {
  static QString p;
  return p;
}

QString defaultFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return QDir(base).filePath(QStringLiteral("tarvek-tmp"));
}

bool makePrivate(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  const QByteArray native = QFile::encodeName(folder);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return ::chmod(native.constData(), 0700) == 0;
}
}  // namespace

QString PrivateTempFolder::path() {
  std::lock_guard<std::mutex> lock(folderMutex());
  const QString folder = overridePath().isEmpty() ? defaultFolder() : overridePath();
  if (!makePrivate(folder)) {
    Log::write(QStringLiteral("cannot make the private temporary folder %1").arg(folder));
    return QString();
  }
  return folder;
}

QString PrivateTempFolder::filePath(const QString& fileName) {
  if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')) || fileName.contains(QLatin1Char('/')) ||
      fileName.contains(QLatin1Char('\\')) || fileName.contains(QStringLiteral(".."))) {
    Log::write(QStringLiteral("refused temporary file name \"%1\"").arg(fileName));
    return QString();
  }
  const QString folder = path();
  return folder.isEmpty() ? QString() : QDir(folder).filePath(fileName);
}

bool PrivateTempFolder::remove(const QString& fileName) {
  const QString p = filePath(fileName);
  if (p.isEmpty()) return false;
  return !QFile::exists(p) || QFile::remove(p);
}

void PrivateTempFolder::setPathForTesting(const QString& folder) {
  std::lock_guard<std::mutex> lock(folderMutex());
  overridePath() = folder;
}
