#include "platform/net/ServiceSettings.h"

#include <QHash>
#include <mutex>
#include <optional>

#include "platform/JsonStringTable.h"
#include "platform/ResourceLoader.h"

namespace {
struct State {
  std::mutex mutex;
  QHash<QString, QString> overrides;
  std::optional<QHash<QString, QString>> defaults;
  std::optional<QHash<QString, QString>> forRun;
};

State& state() {
  static State s;
  return s;
}

QHash<QString, QString> readTable(const QString& path, const QString& what) {
  QHash<QString, QString> table;
  if (!path.isEmpty()) JsonStringTable::read(path, QStringLiteral("ServiceSettings"), what, table);
  return table;
}
}  // namespace

QString ServiceSettings::value(const QString& key) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.overrides.contains(key)) return s.overrides.value(key);
  if (!s.forRun) s.forRun = readTable(qEnvironmentVariable("TARVEK_SERVICES"), QStringLiteral("settings of this run"));
  if (s.forRun->contains(key)) return s.forRun->value(key);
  if (!s.defaults)
    s.defaults = readTable(ResourceLoader::pathForResource(QStringLiteral("services"), QStringLiteral("json")),
                           QStringLiteral("service settings"));
  return s.defaults->value(key);
}

QUrl ServiceSettings::url(const QString& key) {
  QString text = value(key).trimmed();
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return QUrl(text);
}

void ServiceSettings::setOverride(const QString& key, const QString& value) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (value.isEmpty()) {
    s.overrides.remove(key);
  } else {
    s.overrides.insert(key, value);
  }
}

void ServiceSettings::clearOverrides() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.overrides.clear();
}

void ServiceSettings::reload() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.defaults.reset();
  s.forRun.reset();
}
