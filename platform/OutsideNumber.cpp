#include "platform/OutsideNumber.h"

#include <QVariant>
#include <cmath>

namespace {
// 2^63: the first double beyond qint64. Bounds given as qint64 may round up to it
// as doubles, so the range check alone would let it through to the conversion.
constexpr double kBeyondInt64 = 9223372036854775808.0;
}  // namespace

std::optional<qint64> OutsideNumber::integer(double value, qint64 min, qint64 max) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  if (whole >= kBeyondInt64 || whole < -kBeyondInt64) return std::nullopt;
  const qint64 n = static_cast<qint64>(whole);
  if (n < min || n > max) return std::nullopt;
  return n;
}

std::optional<qint64> OutsideNumber::integer(const QJsonValue& value, qint64 min, qint64 max) {
  if (!value.isDouble()) return std::nullopt;
  const QVariant held = value.toVariant();
  if (held.typeId() == QMetaType::LongLong) {
    const qint64 n = held.toLongLong();
    if (n < min || n > max) return std::nullopt;
    return n;
  }
  return integer(value.toDouble(), min, max);
}

std::optional<double> OutsideNumber::real(double value, double min, double max) {
  if (!std::isfinite(value) || value < min || value > max) return std::nullopt;
  return value;
}

std::optional<double> OutsideNumber::real(const QJsonValue& value, double min, double max) {
  if (!value.isDouble()) return std::nullopt;
  return real(value.toDouble(), min, max);
}
