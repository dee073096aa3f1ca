// Plain 2-D vector helpers in 32-bit floats, used to measure faces and place warps.
// vectorNormalize of a zero vector yields NaN components on purpose: callers test
// for it (std::isnan) instead of a separate zero check.
#pragma once

#include "platform/Geometry.h"

float vectorLength(PointF v);
float pointDistance(PointF a, PointF b);
PointF vectorNormalize(PointF v);
// Unit vector (cos a, sin a); a in radians.
PointF vectorFromAngle(float a);
// atan2(v.y, v.x), in radians.
float vectorAngle(PointF v);
