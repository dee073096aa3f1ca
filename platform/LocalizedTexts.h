// The interface texts, looked up by fixed keys in the English key -> text table
// among the resources (texts/en.json, one JSON object of strings). An unknown key
// gives the empty string. The table is read on first use; a damaged table is
// reported in the log and leaves every text empty. Safe from any thread.
#pragma once

#include <QString>

class LocalizedTexts {
 public:
  static QString text(const QString& key);
  // The text of a format key with its "%@" replaced by `value`.
  static QString format(const QString& key, const QString& value);

  // Replaces the table with the one in `path` (tests); false, with a log line and
  // an empty table, when it cannot be read.
  static bool loadFile(const QString& path);
  // Forgets the table; the next lookup reads the resources' table again.
  static void reset();
};
