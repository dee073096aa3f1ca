#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/PrivateFolder.h"

namespace {
std::mutex& folderMutex() {
  static std::mutex m;
  return m;
}
QString& overridePath() {
  static QString p;
  return p;
}

// The folder every copy of the program shares; each keeps its files in a subfolder.
QString sharedFolder() {
  if (!overridePath().isEmpty()) return overridePath();
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return QDir(base).filePath(QStringLiteral("tarvek-tmp"));
}

QString ownName() { return QString::number(::getpid()); }

bool processRuns(qint64 pid) {
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
         (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Removes an entry of the shared folder: a file or link as it is, a folder with
// what it holds (links inside are removed, never followed).
void removeEntry(const QFileInfo& entry) {
  const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                        : QFile::remove(entry.filePath());
  if (!gone) Log::write(QStringLiteral("cannot remove the temporary %1").arg(entry.filePath()));
}
}  // namespace

QString PrivateTempFolder::path() {
  std::lock_guard<std::mutex> lock(folderMutex());
  const QString shared = sharedFolder();
  const QString folder = QDir(shared).filePath(ownName());
  if (!PrivateFolder::make(shared) || !PrivateFolder::make(folder)) {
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

void PrivateTempFolder::removeLeftovers() {
  std::lock_guard<std::mutex> lock(folderMutex());
  const QString shared = sharedFolder();
  const QByteArray native = QFile::encodeName(shared);
  struct stat st {};
  // Only a folder of our own is ever cleaned.
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  const QFileInfoList entries =
      QDir(shared).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    bool isNumber = false;
    const qint64 pid = entry.fileName().toLongLong(&isNumber);
    if (isNumber && entry.isDir() && !entry.isSymLink() && processRuns(pid)) continue;
    removeEntry(entry);
  }
}

void PrivateTempFolder::removeOwn() {
  std::lock_guard<std::mutex> lock(folderMutex());
  const QFileInfo own(QDir(sharedFolder()).filePath(ownName()));
  if (own.exists() || own.isSymLink()) removeEntry(own);
}

void PrivateTempFolder::setPathForTesting(const QString& folder) {
  std::lock_guard<std::mutex> lock(folderMutex());
  overridePath() = folder;
}
