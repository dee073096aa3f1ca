#include "core/promo/SpecialAdChoice.h"

#include <QJsonArray>
#include <vector>

#include "core/engine/RandomSource.h"
#include "core/promo/DailyDocument.h"
#include "platform/net/ServiceSettings.h"

const DocumentShape& SpecialAdChoice::documentShape() {
  using Kind = DocumentShape::Kind;
  static const DocumentShape shape = [] {
    DocumentShape product;
    product.field(QStringLiteral("id"), Kind::String);
    for (const char* name : {"enabled", "isFree", "isNew"}) product.field(QLatin1String(name), Kind::Bool);
    DocumentShape document;
    document.field(QStringLiteral("enabled"), Kind::Bool)
        .field(QStringLiteral("interval"), Kind::Number)
        .arrayOf(QStringLiteral("apps"), product);
    for (const char* name : {"enabled-special-ad", "enabled-admob", "random"})
      document.field(QLatin1String(name), Kind::Bool);
    return document;
  }();
  return shape;
}

QList<QVariantMap> SpecialAdChoice::products() {
  struct Row {
    const char* name;
    const char* scheme;
    const char* className;
  };
  static const Row rows[] = {
      {"Ravelle", "ravelle", "RavelleTransformation"}, {"Selvik", "selvik", "SelvikTransformation"},
      {"Tarvek", "tarvek", "TarvekTransformation"},    {"Kaplin", "kaplin", "KaplinTransformation"},
      {"Zorvan", "zorvan", "ZorvanTransformation"},    {"Fenwix", "fenwix", "FenwixTransformation"},
  };
  QList<QVariantMap> out;
  for (const Row& row : rows) {
    const QString scheme = QString::fromLatin1(row.scheme);
    out.append(QVariantMap{
        {QStringLiteral("id"), ServiceSettings::value(QString::fromLatin1(kProductIdSetting).arg(scheme))},
        {QStringLiteral("name"), QString::fromLatin1(row.name)},
        {QStringLiteral("itunesId"), ServiceSettings::value(QString::fromLatin1(kProductStoreIdSetting).arg(scheme))},
        {QStringLiteral("urlScheme"), scheme},
        {QStringLiteral("class"), QString::fromLatin1(row.className)},
        {QStringLiteral("iconURL"),
         DailyDocument::makerUrl(QStringLiteral("/data/icons/icon_%1_57.png").arg(scheme)).toString()},
    });
  }
  return out;
}

QVariantMap SpecialAdChoice::rowAfter(const QList<QVariantMap>& rows, const QString& id) {
  if (rows.isEmpty()) return {};
  return rows[indexAfter(rows, id)];
}

QVariantMap SpecialAdChoice::entryFor(const QJsonObject& document, const QString& id) {
  for (const QJsonValue& value : document.value(QStringLiteral("apps")).toArray()) {
    const QJsonObject entry = value.toObject();
    const QJsonValue entryId = entry.value(QStringLiteral("id"));
    if (entryId.isString() && entryId.toString() == id) return entry.toVariantMap();
  }
  return {};
}

SpecialAdChoice::Kind SpecialAdChoice::kindOfAd(const QJsonObject& document, const QVariant& lastAdMob) {
  const bool specialAd = document.value(QStringLiteral("enabled-special-ad")).toBool();
  const bool adMob = document.value(QStringLiteral("enabled-admob")).toBool();
  const bool stored = lastAdMob.isValid();
  if (adMob && (stored || !specialAd) && !(specialAd && lastAdMob.toBool())) return Kind::Interstitial;
  return Kind::Demonstration;
}

SpecialAdChoice::Walk SpecialAdChoice::chooseProduct(const QList<QVariantMap>& rows, const QJsonObject& document,
                                                     const QString& last, RandomSource& random,
                                                     const std::function<bool(const QVariantMap& row)>& isInstalled) {
  Walk walk;
  if (rows.isEmpty()) return walk;
  int enabled = 0;
  for (const QJsonValue& value : document.value(QStringLiteral("apps")).toArray())
    if (value.toObject().value(QStringLiteral("enabled")).toBool()) ++enabled;
  const bool randomStart = document.value(QStringLiteral("random")).toBool();

  const int n = static_cast<int>(rows.size());
  int index = randomStart ? static_cast<int>(random.nextUInt32() % static_cast<uint32_t>(n)) : indexAfter(rows, last);
  std::vector<bool> tried(static_cast<size_t>(n), false);
  while (!tried[static_cast<size_t>(index)]) {
    tried[static_cast<size_t>(index)] = true;
    ++walk.passes;
    const QVariantMap& row = rows[index];
    const QString id = row.value(QStringLiteral("id")).toString();
    const QVariantMap entry = entryFor(document, id);
    // The entry's own id: none for a row the document leaves out, which leads back
    // to the first row.
    const QString entryId = entry.isEmpty() ? QString() : id;
    const bool repeat = !last.isNull() && id == last && enabled > 1 && randomStart;
    if (repeat || !entry.value(QStringLiteral("enabled")).toBool() || isInstalled(row)) {
      index = indexAfter(rows, entryId);
      continue;
    }
    walk.row = row;
    return walk;
  }
  return walk;
}

int SpecialAdChoice::indexAfter(const QList<QVariantMap>& rows, const QString& id) {
  if (id.isNull()) return 0;
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].value(QStringLiteral("id")).toString() == id) return (i + 1) % static_cast<int>(rows.size());
  return 0;
}
