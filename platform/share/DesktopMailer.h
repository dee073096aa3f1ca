// Mailer over xdg-email, run by ProcessRunner::current() with an argument list:
// "xdg-email --utf8 --subject S --body B --attach FILE". The attachment is written
// under its own name into a fresh subfolder of the private temporary folder, so that
// a client still holding an earlier mail's file never sees it change. xdg-email's
// outcome is watched: a desktop where it finds no mail client reports a failure.
#pragma once

#include "platform/share/Mailer.h"

class DesktopMailer : public Mailer {
 public:
  // How long xdg-email may run before it counts as having reached a client: in a
  // bare desktop it waits for the client it started.
  static constexpr double kGraceSeconds = 10.0;

  bool canSendMail() override;
  void sendMail(const MailMessage& message, Completion completion) override;

  // The argument list for a message whose attachment was written to `attachmentPath`.
  static QStringList arguments(const MailMessage& message, const QString& attachmentPath);
};
