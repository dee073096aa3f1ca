#include "core/promo/DocumentShape.h"

#include <QJsonArray>

#include "platform/OutsideNumber.h"

DocumentShape& DocumentShape::field(const QString& key, Kind kind, Presence presence) {
  Rule rule;
  rule.key = key;
  rule.kind = kind;
  rule.presence = presence;
  rules_.append(rule);
  return *this;
}

DocumentShape& DocumentShape::integer(const QString& key, qint64 min, qint64 max, Presence presence) {
  field(key, Kind::Number, presence);
  Rule& rule = rules_.last();
  rule.whole = true;
  rule.min = min;
  rule.max = max;
  return *this;
}

DocumentShape& DocumentShape::arrayOf(const QString& key, Kind item, Presence presence) {
  field(key, Kind::Array, presence);
  Rule& rule = rules_.last();
  rule.itemsChecked = true;
  rule.itemKind = item;
  return *this;
}

DocumentShape& DocumentShape::arrayOf(const QString& key, const DocumentShape& item, Presence presence) {
  arrayOf(key, Kind::Object, presence);
  rules_.last().itemShape = std::make_shared<const DocumentShape>(item);
  return *this;
}

bool DocumentShape::isKind(const QJsonValue& value, Kind kind) {
  switch (kind) {
    case Kind::Bool: return value.isBool();
    case Kind::String: return value.isString();
    case Kind::Number: return value.isDouble();
    case Kind::Array: return value.isArray();
    case Kind::Object: return value.isObject();
  }
  return false;
}

QString DocumentShape::kindName(Kind kind) {
  switch (kind) {
    case Kind::Bool: return QStringLiteral("a boolean");
    case Kind::String: return QStringLiteral("a string");
    case Kind::Number: return QStringLiteral("a number");
    case Kind::Array: return QStringLiteral("an array");
    case Kind::Object: return QStringLiteral("an object");
  }
  return QString();
}

QString DocumentShape::problemWith(const QJsonObject& object) const { return problemWith(object, QString()); }

QString DocumentShape::problemWith(const QJsonObject& object, const QString& where) const {
  for (const Rule& rule : rules_) {
    const QString name = where + QLatin1Char('"') + rule.key + QLatin1Char('"');
    const QJsonValue value = object.value(rule.key);
    if (value.isUndefined() || value.isNull()) {
      if (rule.presence == Presence::Required) return QStringLiteral("%1 is missing").arg(name);
      continue;
    }
    if (!isKind(value, rule.kind)) return QStringLiteral("%1 is not %2").arg(name, kindName(rule.kind));
    if (rule.whole && !OutsideNumber::integer(value, rule.min, rule.max))
      return QStringLiteral("%1 is not a whole number from %2 to %3").arg(name).arg(rule.min).arg(rule.max);
    if (!rule.itemsChecked) continue;
    const QJsonArray items = value.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
      const QString item = QStringLiteral("%1[%2]").arg(name).arg(i);
      if (!isKind(items[i], rule.itemKind)) return QStringLiteral("%1 is not %2").arg(item, kindName(rule.itemKind));
      if (!rule.itemShape) continue;
      const QString problem = rule.itemShape->problemWith(items[i].toObject(), item + QLatin1Char('.'));
      if (!problem.isEmpty()) return problem;
    }
  }
  return QString();
}
