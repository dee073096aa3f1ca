// The rules of the special ad that need no screen: the built-in table of the
// maker's products that a demonstration can show, whether the special-ad document
// asks for a network interstitial or a demonstration now, and the walk over the
// table that picks the product. A row that the document leaves out sends the walk
// back to the first row; a walk that comes back to a row it has already tried
// would go round forever, so it ends there with nothing.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

#include "core/promo/DocumentShape.h"

class RandomSource;

class SpecialAdChoice {
 public:
  // Settings (ServiceSettings) of a row, "%1" being its URL scheme.
  static constexpr const char* kProductIdSetting = "special ad %1 id";
  static constexpr const char* kProductStoreIdSetting = "special ad %1 store id";

  enum class Kind { Interstitial, Demonstration };

  // What a special-ad document must look like to be kept and read.
  static const DocumentShape& documentShape();
  // The six products in order, each with "id", "name", "itunesId", "urlScheme",
  // "class" and "iconURL" (the full address on the maker's server).
  static QList<QVariantMap> products();
  // The row after the row with `id`, the first after the last; the first when no
  // row has that id.
  static QVariantMap rowAfter(const QList<QVariantMap>& rows, const QString& id);
  // The first "apps" entry of the document with that "id", or an empty map.
  static QVariantMap entryFor(const QJsonObject& document, const QString& id);

  // With both kinds enabled they alternate, a demonstration first; with only the
  // interstitial enabled it is always the interstitial. `lastAdMob` is what
  // "specialAdLastAdMob" holds (invalid when absent).
  static Kind kindOfAd(const QJsonObject& document, const QVariant& lastAdMob);

  struct Walk {
    QVariantMap row;  // empty when no product qualifies
    int passes = 0;   // rows tried
  };
  // The product to demonstrate. The walk starts at a random row or at the one after
  // `last`, and takes the first row that the document enables, that is not installed
  // and (with "random" and more than one enabled product) is not `last`. From a row
  // it passes over it goes on after that row's document entry: the next row, or the
  // first row when the document has no entry for it.
  static Walk chooseProduct(const QList<QVariantMap>& rows, const QJsonObject& document, const QString& last,
                            RandomSource& random, const std::function<bool(const QVariantMap& row)>& isInstalled);

 private:
  static int indexAfter(const QList<QVariantMap>& rows, const QString& id);
};
