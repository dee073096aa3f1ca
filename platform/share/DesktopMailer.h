// Mailer over xdg-email, run by ProcessRunner::current() with an argument list:
// "xdg-email --utf8 --subject S --body B --attach FILE". The attachment is written
// under its own name into a fresh folder of MailAttachmentFolder, where it stays
// while the mail may still be written in the client. xdg-email's outcome is watched
// (ProcessRunner::startTool): a desktop where it finds no mail client, even after a
// while, reports a failure, and the attachment of that mail is removed.
#pragma once

#include "platform/share/Mailer.h"

class DesktopMailer : public Mailer {
 public:
  // How long xdg-email may run before it counts as having reached a client: in a
  // bare desktop it waits for the client it started.
  static constexpr double kGraceSeconds = 10.0;

  bool canSendMail() override;
  void sendMail(const MailMessage& message, ToolReport report) override;

  // The argument list for a message whose attachment was written to `attachmentPath`.
  static QStringList arguments(const MailMessage& message, const QString& attachmentPath);
};
