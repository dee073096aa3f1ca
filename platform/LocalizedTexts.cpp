#include "platform/LocalizedTexts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>
#include <optional>

#include "platform/Log.h"
#include "platform/ResourceLoader.h"

namespace {

// A texts table is a few hundred short strings; anything far larger is not one.
constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

struct Table {
  std::mutex mutex;
  std::optional<QHash<QString, QString>> texts;
};

Table& table() {
  static Table t;
  return t;
}

bool read(const QString& path, QHash<QString, QString>& out) {
  out.clear();
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    Log::write(QStringLiteral("LocalizedTexts: cannot open the texts table \"%1\"").arg(path));
    return false;
  }
  if (file.size() > kMaxTableBytes) {
    Log::write(QStringLiteral("LocalizedTexts: texts table \"%1\" is too large").arg(path));
    return false;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    Log::write(QStringLiteral("LocalizedTexts: texts table \"%1\" is malformed (%2 at offset %3)")
                   .arg(path, doc.isNull() ? error.errorString() : QStringLiteral("not a JSON object"))
                   .arg(error.offset));
    return false;
  }
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!it.value().isString()) {
      Log::write(QStringLiteral("LocalizedTexts: text \"%1\" in \"%2\" is not a string").arg(it.key(), path));
      continue;
    }
    out.insert(it.key(), it.value().toString());
  }
  return true;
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
