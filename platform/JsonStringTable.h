// Reads a key -> text table kept as one JSON object of strings (the interface
// texts, the service settings). Values that are not strings are skipped; every
// problem is logged under the caller's name.
#pragma once

#include <QHash>
#include <QString>

class JsonStringTable {
 public:
  // A table is a few hundred short strings; a file far larger is not one.
  static constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

  // Fills `out` (emptied first); false when the file is missing, too large or
  // malformed. `owner` and `what` name the reader and the table in log lines.
  static bool read(const QString& path, const QString& owner, const QString& what, QHash<QString, QString>& out);
};
