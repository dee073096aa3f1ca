#include "platform/share/DesktopMailer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/share/ProcessRunner.h"

namespace {
const QString kProgram = QStringLiteral("xdg-email");
}  // namespace

bool DesktopMailer::canSendMail() { return !ProcessRunner::current().findProgram(kProgram).isEmpty(); }

QStringList DesktopMailer::arguments(const MailMessage& message, const QString& attachmentPath) {
  QStringList args{QStringLiteral("--utf8")};
  if (!message.subject.isEmpty()) args << QStringLiteral("--subject") << message.subject;
  if (!message.body.isEmpty()) args << QStringLiteral("--body") << message.body;
  if (!attachmentPath.isEmpty()) args << QStringLiteral("--attach") << attachmentPath;
  return args;
}

void DesktopMailer::sendMail(const MailMessage& message, Completion completion) {
  const auto refuse = [&completion](const QString& why) {
    Log::write("Mailer: " + why);
    if (completion) MainThread::post([completion, why] { completion(false, why); });
  };
  QString attachmentPath;
  if (!message.attachment.isEmpty()) {
    // The same rule as for resources: a plain file name, nothing that leaves the folder.
    if (!ResourceLoader::isAcceptableName(message.attachmentName))
      return refuse(QStringLiteral("refused attachment name \"%1\"").arg(message.attachmentName));
    const QString tempRoot = PrivateTempFolder::path();
    if (tempRoot.isEmpty()) return refuse(QStringLiteral("no private temporary folder"));
    // Each mail gets its own folder, kept after we return: the client reads the file later.
    QTemporaryDir folder(QDir(tempRoot).filePath(QStringLiteral("mail-XXXXXX")));
    if (!folder.isValid()) return refuse(QStringLiteral("cannot create a folder for the attachment"));
    folder.setAutoRemove(false);
    attachmentPath = folder.filePath(message.attachmentName);
    QFile file(attachmentPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(message.attachment) != message.attachment.size() || !file.flush()) {
      const QString why = file.errorString();
      file.remove();
      QDir(folder.path()).removeRecursively();
      return refuse(QStringLiteral("cannot write the attachment: %1").arg(why));
    }
  }
  ProcessRunner::current().startWatched(
      kProgram, arguments(message, attachmentPath), kGraceSeconds,
      [attachmentPath, completion](const ProcessOutcome& outcome) {
        if (outcome.succeeded()) {
          if (completion) completion(true, QString());
          return;
        }
        // The attachment of a mail that never left is not left behind.
        if (!attachmentPath.isEmpty()) QDir(QFileInfo(attachmentPath).path()).removeRecursively();
        const QString why = outcome.started
                                ? QStringLiteral("%1 found no mail client (exit code %2)").arg(kProgram).arg(outcome.exitCode)
                                : QStringLiteral("cannot start %1").arg(kProgram);
        Log::write("Mailer: " + why);
        if (completion) completion(false, why);
      });
}
