// Property lists as QVariant trees, over libplist: reads XML or binary lists,
// writes XML. Types: dictionary <-> QVariantMap, array <-> QVariantList, string <->
// QString, integer <-> qint64, real <-> double (a float is written as its double
// value), boolean <-> bool, data <-> QByteArray, date <-> QDateTime (UTC).
// A truncated or damaged XML list is read as far as it is well formed: the result
// then carries both the part read and an error.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/RegularFile.h"

struct PropertyListReadResult {
  QVariant value;  // what could be read; invalid when nothing could
  QString error;   // empty when the whole list was read
  bool ok() const { return error.isEmpty(); }
};

class PropertyList {
 public:
  // Files larger than this are refused unread.
  static constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;

  static PropertyListReadResult fromData(const QByteArray& data);
  // Reads only a regular file (never waiting on a FIFO or device); `checks` adds
  // RegularFile's refusals of links and other users' files.
  static PropertyListReadResult readFile(const QString& path, RegularFile::Checks checks = {});
  // XML property list of the value; empty (and *error set) for a value, or a part of
  // one, that a property list cannot hold.
  static QByteArray toXml(const QVariant& value, QString* error = nullptr);
};
