// The shape that a reader expects of a JSON document from the maker's server: for
// each key it reads, the kind of value the key must hold, and for an array the kind
// (or the object shape) of its items. A key that is absent or null counts as absent
// and reads as its reader's default (false, 0, nothing), never as an error; keys the
// shape does not name may hold anything. A truth value may come as a number, true
// when it is not zero, as servers that write 1 and 0 send them. Numbers read as
// whole numbers carry the range the reader can use, so a document whose numbers the
// reader could not convert safely does not have the shape. A value of another kind
// (a text where a list of products is walked, a number where a name is shown) does
// not have the shape either: reading it would act on something that is not there.
// An array may carry the most items a reader acts on; those past it are left out.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class DocumentShape {
 public:
  enum class Kind { Bool, String, Number, Array, Object };
  static constexpr qsizetype kNoLimit = -1;

  DocumentShape& field(const QString& key, Kind kind);
  // A number whose whole part (toward zero) lies in [min, max].
  DocumentShape& integer(const QString& key, qint64 min, qint64 max);
  // An array whose items are all of `item` kind.
  DocumentShape& arrayOf(const QString& key, Kind item, qsizetype maxItems = kNoLimit);
  // An array whose items are all objects of `item` shape; items past `maxItems`
  // are neither checked nor read.
  DocumentShape& arrayOf(const QString& key, const DocumentShape& item, qsizetype maxItems = kNoLimit);

  // The document as its reader reads it: truth values given as numbers turned into
  // booleans, arrays cut to their most items (each cut said in *notes when given).
  // When `object` does not have this shape: an empty object, and what is wrong,
  // naming the key, in *problem (cleared otherwise).
  QJsonObject read(const QJsonObject& object, QString* problem, QStringList* notes = nullptr) const;
  // Empty when `object` has this shape; otherwise what is wrong, naming the key.
  QString problemWith(const QJsonObject& object) const;

 private:
  struct Rule {
    QString key;
    Kind kind = Kind::Bool;
    bool whole = false;  // a number read as a whole number, in [min, max]
    qint64 min = 0;
    qint64 max = 0;
    bool itemsChecked = false;
    Kind itemKind = Kind::Bool;
    qsizetype maxItems = kNoLimit;
    std::shared_ptr<const DocumentShape> itemShape;  // items are objects of this shape
  };

  static bool isKind(const QJsonValue& value, Kind kind);
  static QString kindName(Kind kind);
  // The value as read under `rule`, or an empty (undefined) value and *problem set.
  static QJsonValue readValue(const Rule& rule, const QJsonValue& value, const QString& name, QString* problem,
                              QStringList* notes);
  QJsonObject read(const QJsonObject& object, const QString& where, QString* problem, QStringList* notes) const;

  QList<Rule> rules_;
};
