// Hands a mail with one attached picture to the desktop's mail client, where the user
// addresses and sends it. The screens use Mailer::shared(); tests install their own.
#pragma once

#include <QByteArray>
#include <QString>

struct MailMessage {
  QString subject;
  QString body;            // plain text
  QByteArray attachment;   // the file's bytes (a JPEG)
  QString attachmentName;  // plain file name, such as "Tarvek.jpg"
};

class Mailer {
 public:
  virtual ~Mailer() = default;

  // Whether a mail client can be reached at all.
  virtual bool canSendMail() = 0;
  // Opens a new mail in the client; false, with the reason in *error, when not.
  virtual bool sendMail(const MailMessage& message, QString* error = nullptr) = 0;

  // The desktop mailer unless a test installed another (kept alive by the caller
  // while current); nullptr restores the desktop one.
  static Mailer& shared();
  static void setShared(Mailer* mailer);
};
