#include "platform/LocalizedTexts.h"

#include <QDir>
#include <QHash>
#include <mutex>
#include <optional>

#include "platform/JsonStringTable.h"
#include "platform/ResourceLoader.h"

namespace {

struct Table {
  std::mutex mutex;
  std::optional<QHash<QString, QString>> texts;
};

Table& table() {
  static Table t;
  return t;
}

bool read(const QString& path, QHash<QString, QString>& out) {
  return JsonStringTable::read(path, QStringLiteral("LocalizedTexts"), QStringLiteral("texts table"), out);
}

}  // namespace

QString LocalizedTexts::text(const QString& key) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!t.texts) {
    QHash<QString, QString> loaded;
    read(QDir(ResourceLoader::root()).filePath(QStringLiteral("texts/en.json")), loaded);
    t.texts = std::move(loaded);
  }
  return t.texts->value(key);
}

QString LocalizedTexts::format(const QString& key, const QString& value) {
  return text(key).replace(QStringLiteral("%@"), value);
}

bool LocalizedTexts::loadFile(const QString& path) {
  QHash<QString, QString> loaded;
  const bool ok = read(path, loaded);
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.texts = std::move(loaded);
  return ok;
}

void LocalizedTexts::reset() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.texts.reset();
}
