// The interface texts, looked up by fixed keys in the English key -> text table
// among the resources (texts/en.json, one JSON object of strings). An unknown key
// gives the empty string and a log line (once per key), so that a text the code asks
// for and the table lacks shows in the log rather than as a silent gap. Texts that
// take values mark them "%1", "%2"… (QString::arg). The table is read on first use; a
// damaged table is reported in the log and leaves every text empty. Safe from any
// thread.
#pragma once

#include <QString>

class LocalizedTexts {
 public:
  static QString text(const QString& key);
  // The text of a format key with its "%1" replaced by `value`.
  static QString format(const QString& key, const QString& value);
  // Whether the table holds a text for the key (no log line when it does not).
  static bool hasText(const QString& key);

  // Replaces the table with the one in `path` (tests); false, with a log line and
  // an empty table, when it cannot be read.
  static bool loadFile(const QString& path);
  // Forgets the table; the next lookup reads the resources' table again.
  static void reset();
};
