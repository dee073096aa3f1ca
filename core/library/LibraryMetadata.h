// The metadata dictionary of a library entry: the nine marker points as eighteen
// 32-bit reals ("eyeLPosX", "eyeLPosY", ...), "filterId" (integer) and the optional
// strings "effectVersion" and "effectVersion2". Reading is lenient: a missing key or
// a value of another type never fails (see number(), integer(), string()).
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "core/engine/ChoicesSnapshot.h"

class ChoicesManager;

class LibraryMetadata {
 public:
  // The dictionary written with a new entry.
  static QVariantMap fromSession(const ChoicesSnapshot& session);
  // Sets the points and filterId from the session, and each effect version only
  // when the session holds one (otherwise the stored value stays).
  static void updateFromSession(QVariantMap& metadata, const ChoicesSnapshot& session);
  // Sets the session's points, filterId and effect versions (null when absent) and
  // haveMetadata = true.
  static void applyToSession(const QVariantMap& metadata, ChoicesManager& session);
  static int filterId(const QVariantMap& metadata);

  // Reals, integers and booleans as they are; a string by its leading number (as
  // "12.5px" reads 12.5); anything else, and values that are not finite, as 0.
  static float number(const QVariant& value);
  // As number(), truncated toward zero and limited to the int range.
  static int integer(const QVariant& value);
  // A string value, or a null string for any other type.
  static QString string(const QVariant& value);
};
