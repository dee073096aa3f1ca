// Numbers that come from outside (server documents and answers, stored files) are
// turned into the program's own number types here, and only after a check that they
// are finite and within the range the caller can use. Converting a double beyond an
// integer type's range is undefined behaviour, and a value far outside the range a
// field can mean says the input is not what the reader expects: the caller gets
// nothing and treats the field as absent (or as damaged, where that fits better).
#pragma once

#include <QJsonValue>
#include <optional>

class OutsideNumber {
 public:
  // The number truncated toward zero, when it is finite and that lies in [min, max].
  static std::optional<qint64> integer(double value, qint64 min, qint64 max);
  // The same for a JSON value; nothing for a value that is not a number. Integers
  // that JSON holds exactly are checked exactly.
  static std::optional<qint64> integer(const QJsonValue& value, qint64 min, qint64 max);
  // The number when it is finite and lies in [min, max].
  static std::optional<double> real(double value, double min, double max);
  static std::optional<double> real(const QJsonValue& value, double min, double max);
};
