#include "platform/LocalizedTexts.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <mutex>
#include <optional>

#include "platform/JsonStringTable.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"

namespace {

struct Table {
  std::mutex mutex;
  std::optional<QHash<QString, QString>> texts;
  QSet<QString> reportedMissing;
};

Table& table() {
  static Table t;
  return t;
}

bool read(const QString& path, QHash<QString, QString>& out) {
  return JsonStringTable::read(path, QStringLiteral("LocalizedTexts"), QStringLiteral("texts table"), out);
}

// The table, read from the resources on first use; the caller holds the mutex.
const QHash<QString, QString>& loadedTexts(Table& t) {
  if (!t.texts) {
    QHash<QString, QString> loaded;
    read(QDir(ResourceLoader::root()).filePath(QStringLiteral("texts/en.json")), loaded);
    t.texts = std::move(loaded);
  }
  return *t.texts;
}

}  // namespace

QString LocalizedTexts::text(const QString& key) {
  Table& t = table();
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    const QHash<QString, QString>& texts = loadedTexts(t);
    const auto it = texts.constFind(key);
    if (it != texts.constEnd()) return *it;
    // A damaged table has been reported once already, as a whole.
    report = !texts.isEmpty() && !t.reportedMissing.contains(key);
    if (report) t.reportedMissing.insert(key);
  }
  if (report) Log::writef("LocalizedTexts: no text for the key \"%s\"", qPrintable(key));
  return QString();
}

QString LocalizedTexts::format(const QString& key, const QString& value) { return text(key).arg(value); }

bool LocalizedTexts::hasText(const QString& key) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return loadedTexts(t).contains(key);
}

bool LocalizedTexts::loadFile(const QString& path) {
  QHash<QString, QString> loaded;
  const bool ok = read(path, loaded);
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.texts = std::move(loaded);
  t.reportedMissing.clear();
  return ok;
}

void LocalizedTexts::reset() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.texts.reset();
  t.reportedMissing.clear();
}
