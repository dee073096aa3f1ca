// Where the pictures attached to mails are kept: "tarvek/mail" in the user's cache
// folder (XDG), private to the user (0700), with a fresh subfolder per mail so that
// a client still holding an earlier mail's file never sees it change. A mail may
// still be written in its client after Tarvek has quit, so the files outlive the
// program: those of mails older than a day are removed at the next start
// (removeOld), never at exit. Safe from any thread.
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/FileError.h"

class MailAttachmentFolder {
 public:
  static constexpr qint64 kKeptSeconds = 24 * 3600;

  static QString root();
  // A new, empty subfolder for one mail; empty, with the cause in *error, when it
  // cannot be made.
  static QString makeMailFolder(FileError* error);
  // Removes the mail subfolders last changed more than kKeptSeconds before `now`;
  // returns how many.
  static int removeOld(const QDateTime& now = QDateTime::currentDateTimeUtc());
  // Tests point the folder elsewhere; empty restores the default.
  static void setRootForTesting(const QString& folder);
};
