#include "platform/share/MailAttachmentFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/FolderSetting.h"
#include "platform/Log.h"

namespace {

const QString kMailPrefix = QStringLiteral("mail-");

FolderSetting& rootSetting() {
  static FolderSetting setting([] {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tarvek/mail");
  });
  return setting;
}

}  // namespace

QString MailAttachmentFolder::root() { return rootSetting().path(); }

void MailAttachmentFolder::setRootForTesting(const QString& folder) { rootSetting().setOverride(folder); }

QString MailAttachmentFolder::makeMailFolder(FileError* error) {
  const QString folder = root();
  if (!AtomicFile::makeFolder(folder, error)) return QString();
  // The pictures are the user's own: no one else reads them.
  if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
    *error = FileError::fromErrno(QStringLiteral("cannot make %1 private").arg(folder));
    return QString();
  }
  QTemporaryDir mail(QDir(folder).filePath(kMailPrefix + QStringLiteral("XXXXXX")));
  if (!mail.isValid()) {
    *error = FileError(0, QStringLiteral("cannot create a folder in %1: %2").arg(folder, mail.errorString()));
    return QString();
  }
  mail.setAutoRemove(false);
  return mail.path();
}

int MailAttachmentFolder::removeOld(const QDateTime& now) {
  int removed = 0;
  const QFileInfoList mails = QDir(root()).entryInfoList({kMailPrefix + QLatin1Char('*')},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& mail : mails) {
    if (mail.isSymLink() || mail.lastModified().secsTo(now) <= kKeptSeconds) continue;
    if (QDir(mail.filePath()).removeRecursively()) {
      ++removed;
    } else {
      Log::write(QStringLiteral("MailAttachmentFolder: cannot remove %1").arg(mail.filePath()));
    }
  }
  return removed;
}
