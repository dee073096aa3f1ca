#include "platform/share/DesktopMailer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Log.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/share/ProcessRunner.h"

namespace {
const QString kProgram = QStringLiteral("xdg-email");

bool fail(QString* error, const QString& why) {
  Log::write("Mailer: " + why);
  if (error) *error = why;
  return false;
}
}  // namespace

bool DesktopMailer::canSendMail() { return !ProcessRunner::current().findProgram(kProgram).isEmpty(); }

QStringList DesktopMailer::arguments(const MailMessage& message, const QString& attachmentPath) {
  QStringList args{QStringLiteral("--utf8")};
  if (!message.subject.isEmpty()) args << QStringLiteral("--subject") << message.subject;
  if (!message.body.isEmpty()) args << QStringLiteral("--body") << message.body;
  if (!attachmentPath.isEmpty()) args << QStringLiteral("--attach") << attachmentPath;
  return args;
}

bool DesktopMailer::sendMail(const MailMessage& message, QString* error) {
  QString attachmentPath;
  if (!message.attachment.isEmpty()) {
    // The same rule as for resources: a plain file name, nothing that leaves the folder.
    if (!ResourceLoader::isAcceptableName(message.attachmentName))
      return fail(error, QStringLiteral("refused attachment name \"%1\"").arg(message.attachmentName));
    const QString tempRoot = PrivateTempFolder::path();
    if (tempRoot.isEmpty()) return fail(error, QStringLiteral("no private temporary folder"));
    // Each mail gets its own folder, kept after we return: the client reads the file later.
    QTemporaryDir folder(QDir(tempRoot).filePath(QStringLiteral("mail-XXXXXX")));
    if (!folder.isValid()) return fail(error, QStringLiteral("cannot create a folder for the attachment"));
    folder.setAutoRemove(false);
    attachmentPath = folder.filePath(message.attachmentName);
    QFile file(attachmentPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(message.attachment) != message.attachment.size() || !file.flush()) {
      const QString why = file.errorString();
      file.remove();
      QDir(folder.path()).removeRecursively();
      return fail(error, QStringLiteral("cannot write the attachment: %1").arg(why));
    }
  }
  if (!ProcessRunner::current().startDetached(kProgram, arguments(message, attachmentPath))) {
    if (!attachmentPath.isEmpty()) QDir(QFileInfo(attachmentPath).path()).removeRecursively();
    return fail(error, QStringLiteral("cannot start %1").arg(kProgram));
  }
  return true;
}
