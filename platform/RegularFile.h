// Reads a whole file that is a plain regular file, never blocking on anything else:
// a FIFO, socket or device in its place is refused without waiting for a writer.
// With NoLinks neither the file nor the folder that holds it may be a symbolic link
// (so a link planted in a folder cannot make a caller read, or copy, a file outside
// it); with OwnedOnly the file must belong to the user the process runs as; with
// PrivateOnly no one but its owner may read or change it (no group or other bits).
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>

struct RegularFileRead {
  enum class Problem { None, Missing, NotRegular, Link, NotOwned, NotPrivate, TooLarge, Unreadable };
  QByteArray data;
  Problem problem = Problem::None;
  qint64 size = 0;  // the file's size, once known
  QString error;    // a sentence naming the path; empty on success
  bool ok() const { return problem == Problem::None; }
};

class RegularFile {
 public:
  enum Check { NoLinks = 1, OwnedOnly = 2, PrivateOnly = 4 };
  Q_DECLARE_FLAGS(Checks, Check)

  // The file's bytes; an error for anything but a regular file, or for one larger
  // than maxBytes (refused before it is read).
  static RegularFileRead read(const QString& path, qint64 maxBytes, Checks checks = {});
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RegularFile::Checks)
