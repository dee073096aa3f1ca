// The metadata dictionary of a library entry: the nine marker points as eighteen
// 32-bit reals ("eyeLPosX", "eyeLPosY", ...), "filterId" (integer), the optional
// strings "effectVersion" and "effectVersion2", and the optional dictionary
// "filterNotices": for a filter id (its decimal string) whose stored or cached result
// left part of the effect out, the notice that says so (KelvoTransformation::notice).
// Reading is lenient: a missing key or a value of another type never fails (see
// number(), integer(), string()).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "core/engine/ChoicesSnapshot.h"

class ChoicesManager;

class LibraryMetadata {
 public:
  // The dictionary written with a new entry.
  static QVariantMap fromSession(const ChoicesSnapshot& session);
  // Sets the points and filterId from the session, and each effect version only
  // when the session holds one (otherwise the stored value stays); the session's
  // resultNotice becomes its filter's notice (none when empty), the other filters'
  // notices stay. A coordinate that is not a finite number is stored as 0, a marker
  // not placed.
  static void updateFromSession(QVariantMap& metadata, const ChoicesSnapshot& session);
  // Sets the session's points, filterId, effect versions (null when absent), the
  // notice of its filter as resultNotice, and haveMetadata = true.
  static void applyToSession(const QVariantMap& metadata, ChoicesManager& session);
  static int filterId(const QVariantMap& metadata);
  // The notice kept for a filter's result; empty when there is none.
  static QString notice(const QVariantMap& metadata, int filter);
  // True when the dictionary holds both coordinates of every marker point.
  static bool holdsEveryPoint(const QVariantMap& metadata);
  // The XML property list of the dictionary. A value that a property list cannot
  // hold (a real that is not finite, nesting past the limit, a NUL in a string) is
  // left out, named in *dropped, so that one bad value read from an old file never
  // keeps the rest from being written.
  static QByteArray encode(const QVariantMap& metadata, QStringList* dropped = nullptr);

  // Reals, integers and booleans as they are; a string by its leading number (as
  // "12.5px" reads 12.5); anything else, and values that are not finite, as 0.
  static float number(const QVariant& value);
  // As number(), truncated toward zero and limited to the int range.
  static int integer(const QVariant& value);
  // A string value, or a null string for any other type.
  static QString string(const QVariant& value);
};
