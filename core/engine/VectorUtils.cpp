#include "core/engine/VectorUtils.h"

#include <cmath>

float vectorLength(PointF v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float pointDistance(PointF a, PointF b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

PointF vectorNormalize(PointF v) {
  // 1/0 is +inf and 0 * inf is NaN: the zero vector comes back as (NaN, NaN).
  const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
  return PointF(v.x * k, v.y * k);
}

PointF vectorFromAngle(float a) { return PointF(std::cos(a), std::sin(a)); }

float vectorAngle(PointF v) { return std::atan2(v.y, v.x); }
