// Mailer over xdg-email, run by ProcessRunner::current() with an argument list:
// "xdg-email --utf8 --subject S --body B --attach FILE". The attachment is written
// under its own name into a fresh subfolder of the private temporary folder, so that
// a client still holding an earlier mail's file never sees it change.
#pragma once

#include "platform/share/Mailer.h"

class DesktopMailer : public Mailer {
 public:
  bool canSendMail() override;
  bool sendMail(const MailMessage& message, QString* error = nullptr) override;

  // The argument list for a message whose attachment was written to `attachmentPath`.
  static QStringList arguments(const MailMessage& message, const QString& attachmentPath);
};
