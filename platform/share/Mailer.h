// Hands a mail with one attached picture to the desktop's mail client, where the user
// addresses and sends it. The screens use Mailer::shared(); tests install their own.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/share/ToolOutcome.h"

struct MailMessage {
  QString subject;
  QString body;            // plain text
  QByteArray attachment;   // the file's bytes (a JPEG)
  QString attachmentName;  // plain file name, such as "Tarvek.jpg"
};

class Mailer {
 public:
  virtual ~Mailer() = default;

  // Whether the desktop's mail tool is there at all.
  virtual bool canSendMail() = 0;
  // Opens a new mail in the client; `report` hears how it goes (ToolOutcome: started,
  // handed over to a client, or failed with the reason).
  virtual void sendMail(const MailMessage& message, ToolReport report) = 0;

  // The desktop mailer unless a test installed another (kept alive by the caller
  // while current); nullptr restores the desktop one.
  static Mailer& shared();
  static void setShared(Mailer* mailer);
};
