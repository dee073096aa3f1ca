// Hands a mail with one attached picture to the desktop's mail client, where the user
// addresses and sends it. The screens use Mailer::shared(); tests install their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

struct MailMessage {
  QString subject;
  QString body;            // plain text
  QByteArray attachment;   // the file's bytes (a JPEG)
  QString attachmentName;  // plain file name, such as "Tarvek.jpg"
};

class Mailer {
 public:
  // Whether the mail reached a client, and the reason when it did not.
  using Completion = std::function<void(bool handedOver, const QString& error)>;
  virtual ~Mailer() = default;

  // Whether the desktop's mail tool is there at all.
  virtual bool canSendMail() = 0;
  // Opens a new mail in the client. `completion` is called once, on the main thread
  // and never from inside this call, with whether a client took the mail.
  virtual void sendMail(const MailMessage& message, Completion completion) = 0;

  // The desktop mailer unless a test installed another (kept alive by the caller
  // while current); nullptr restores the desktop one.
  static Mailer& shared();
  static void setShared(Mailer* mailer);
};
