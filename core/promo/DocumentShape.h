// The shape that a reader expects of a JSON document from the maker's server: for
// each key it reads, the kind of value the key must hold, whether the key must be
// there, and for an array the kind (or the object shape) of its items. A key that is
// absent or null counts as absent; keys the shape does not name may hold anything.
// Numbers read as whole numbers carry the range the reader can use, so a document
// whose numbers the reader could not convert safely does not have the shape either.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

class DocumentShape {
 public:
  enum class Kind { Bool, String, Number, Array, Object };
  enum class Presence { Optional, Required };

  DocumentShape& field(const QString& key, Kind kind, Presence presence = Presence::Optional);
  // A number whose whole part (toward zero) lies in [min, max].
  DocumentShape& integer(const QString& key, qint64 min, qint64 max, Presence presence = Presence::Optional);
  // An array whose items are all of `item` kind.
  DocumentShape& arrayOf(const QString& key, Kind item, Presence presence = Presence::Optional);
  // An array whose items are all objects of `item` shape.
  DocumentShape& arrayOf(const QString& key, const DocumentShape& item, Presence presence = Presence::Optional);

  // Empty when `object` has this shape; otherwise what is wrong, naming the key.
  QString problemWith(const QJsonObject& object) const;

 private:
  struct Rule {
    QString key;
    Kind kind = Kind::Bool;
    Presence presence = Presence::Optional;
    bool whole = false;  // a number read as a whole number, in [min, max]
    qint64 min = 0;
    qint64 max = 0;
    bool itemsChecked = false;
    Kind itemKind = Kind::Bool;
    std::shared_ptr<const DocumentShape> itemShape;  // items are objects of this shape
  };

  static bool isKind(const QJsonValue& value, Kind kind);
  static QString kindName(Kind kind);
  QString problemWith(const QJsonObject& object, const QString& where) const;

  QList<Rule> rules_;
};
