#include "core/promo/DocumentShape.h"

#include <QJsonArray>

#include "platform/OutsideNumber.h"

DocumentShape& DocumentShape::field(const QString& key, Kind kind) {
  Rule rule;
  rule.key = key;
  rule.kind = kind;
  rules_.append(rule);
  return *this;
}

DocumentShape& DocumentShape::integer(const QString& key, qint64 min, qint64 max) {
  field(key, Kind::Number);
  Rule& rule = rules_.last();
  rule.whole = true;
  rule.min = min;
  rule.max = max;
  return *this;
}

DocumentShape& DocumentShape::arrayOf(const QString& key, Kind item, qsizetype maxItems) {
  field(key, Kind::Array);
  Rule& rule = rules_.last();
  rule.itemsChecked = true;
  rule.itemKind = item;
  rule.maxItems = maxItems;
  return *this;
}

DocumentShape& DocumentShape::arrayOf(const QString& key, const DocumentShape& item, qsizetype maxItems) {
  arrayOf(key, Kind::Object, maxItems);
  rules_.last().itemShape = std::make_shared<const DocumentShape>(item);
  return *this;
}

bool DocumentShape::isKind(const QJsonValue& value, Kind kind) {
  switch (kind) {
    case Kind::Bool: return value.isBool() || value.isDouble();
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

QString DocumentShape::problemWith(const QJsonObject& object) const {
  QString problem;
  read(object, &problem);
  return problem;
}

QJsonObject DocumentShape::read(const QJsonObject& object, QString* problem, QStringList* notes) const {
  return read(object, QString(), problem, notes);
}

QJsonObject DocumentShape::read(const QJsonObject& object, const QString& where, QString* problem,
                                QStringList* notes) const {
  problem->clear();
  QJsonObject out = object;
  for (const Rule& rule : rules_) {
    const QJsonValue value = object.value(rule.key);
    if (value.isUndefined() || value.isNull()) continue;
    const QJsonValue read = readValue(rule, value, where + QLatin1Char('"') + rule.key + QLatin1Char('"'), problem, notes);
    if (!problem->isEmpty()) return {};
    out.insert(rule.key, read);
  }
  return out;
}

QJsonValue DocumentShape::readValue(const Rule& rule, const QJsonValue& value, const QString& name, QString* problem,
                                    QStringList* notes) {
  if (!isKind(value, rule.kind)) {
    *problem = QStringLiteral("%1 is not %2").arg(name, kindName(rule.kind));
    return {};
  }
  if (rule.kind == Kind::Bool) return value.isBool() ? value : QJsonValue(value.toDouble() != 0.0);
  if (rule.whole && !OutsideNumber::integer(value, rule.min, rule.max)) {
    *problem = QStringLiteral("%1 is not a whole number from %2 to %3").arg(name).arg(rule.min).arg(rule.max);
    return {};
  }
  if (!rule.itemsChecked) return value;
  QJsonArray items = value.toArray();
  if (rule.maxItems != kNoLimit && items.size() > rule.maxItems) {
    if (notes) notes->append(QStringLiteral("%1 holds %2 items; the first %3 are read").arg(name).arg(items.size()).arg(rule.maxItems));
    QJsonArray first;
    for (qsizetype i = 0; i < rule.maxItems; ++i) first.append(items[i]);
    items = first;
  }
  Rule itemRule;
  itemRule.kind = rule.itemKind;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString item = QStringLiteral("%1[%2]").arg(name).arg(i);
    if (rule.itemShape) {
      if (!items[i].isObject()) {
        *problem = QStringLiteral("%1 is not %2").arg(item, kindName(Kind::Object));
        return {};
      }
      const QJsonObject entry = rule.itemShape->read(items[i].toObject(), item + QLatin1Char('.'), problem, notes);
      if (!problem->isEmpty()) return {};
      items[i] = entry;
    } else {
      const QJsonValue read = readValue(itemRule, items[i], item, problem, notes);
      if (!problem->isEmpty()) return {};
      items[i] = read;
    }
  }
  return items;
}
