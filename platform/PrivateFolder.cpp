#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

bool PrivateFolder::make(const QString& folder) {
  if (folder.isEmpty() || !QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
  const QByteArray native = QFile::encodeName(folder);
  // Made private from the start: mkdir's mode passes through the umask, which can
  // only take bits away from 0700.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}
