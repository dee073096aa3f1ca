// One triangle of the live morph mesh: three corners in the live view's pixels
// (origin bottom left, y up).
#pragma once

#include "platform/Geometry.h"

struct KelvoMorphTriangle {
  PointF a;
  PointF b;
  PointF c;
};
