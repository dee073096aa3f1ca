#include "platform/JsonStringTable.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Log.h"
#include "platform/RegularFile.h"

bool JsonStringTable::read(const QString& path, const QString& owner, const QString& what,
                           QHash<QString, QString>& out) {
  out.clear();
  const RegularFileRead file = RegularFile::read(path, kMaxTableBytes);
  if (!file.ok()) {
    Log::write(QStringLiteral("%1: cannot read the %2: %3").arg(owner, what, file.error));
    return false;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    Log::write(QStringLiteral("%1: %2 \"%3\" is malformed (%4 at offset %5)")
                   .arg(owner, what, path, doc.isNull() ? error.errorString() : QStringLiteral("not a JSON object"),
                        QString::number(error.offset)));
    return false;
  }
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!it.value().isString()) {
      Log::write(QStringLiteral("%1: \"%2\" in \"%3\" is not a string").arg(owner, it.key(), path));
      continue;
    }
    out.insert(it.key(), it.value().toString());
  }
  return true;
}
