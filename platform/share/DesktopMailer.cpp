#include "platform/share/DesktopMailer.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AtomicFile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ResourceLoader.h"
#include "platform/share/MailAttachmentFolder.h"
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

void DesktopMailer::sendMail(const MailMessage& message, ToolReport report) {
  const auto refuse = [&report](const QString& reason, const QString& detail) {
    Log::write("Mailer: " + detail);
    if (report) MainThread::post([report, reason, detail] { report(ToolOutcome::failed(reason, detail)); });
  };
  QString attachmentPath;
  if (!message.attachment.isEmpty()) {
    const auto notAttached = [](const QString& why) {
      return LocalizedTexts::format(QStringLiteral("mail attachment not written"), why);
    };
    // The same rule as for resources: a plain file name, nothing that leaves the folder.
    if (!ResourceLoader::isAcceptableName(message.attachmentName)) {
      const FileError refused = FileError::because(
          "file error refused name", QStringLiteral("refused attachment name \"%1\"").arg(message.attachmentName));
      return refuse(notAttached(refused.plainWords()), refused.detail());
    }
    FileError failure;
    const QString folder = MailAttachmentFolder::makeMailFolder(&failure);
    attachmentPath = folder.isEmpty() ? QString() : QDir(folder).filePath(message.attachmentName);
    AtomicFile file(attachmentPath);
    if (folder.isEmpty() || !file.write(message.attachment) || !file.commit()) {
      if (!folder.isEmpty()) {
        failure = file.failure();
        QDir(folder).removeRecursively();
      }
      return refuse(notAttached(failure.plainWords()),
                    QStringLiteral("cannot write the attachment: %1").arg(failure.detail()));
    }
  }
  const QString mailFolder = attachmentPath.isEmpty() ? QString() : QFileInfo(attachmentPath).path();
  ProcessRunner::current().startTool(
      kProgram, arguments(message, attachmentPath), kGraceSeconds,
      LocalizedTexts::text(QStringLiteral("email not available text")), [mailFolder, report](const ToolOutcome& outcome) {
        // The attachment of a mail that never left is not left behind.
        if (outcome.isFailure() && !mailFolder.isEmpty()) QDir(mailFolder).removeRecursively();
        if (report) report(outcome);
      });
}
