// A 2-D affine transform in the usual (a, b, c, d, tx, ty) layout:
// x' = a·x + c·y + tx, y' = b·x + d·y + ty, in 32-bit floats: for points (the live
// morph's fitting) and for how a movie's video track tells players to turn the picture.
// The builders add a step applied after the transform so far:
// identity().translatedBy(..).scaledBy(..) first translates, then scales.
#pragma once

#include <cmath>

#include "platform/Geometry.h"

struct AffineTransform {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

  static AffineTransform identity() { return {}; }
  bool isIdentity() const { return *this == AffineTransform(); }
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

  PointF apply(PointF p) const { return PointF(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }

  // This transform, then `next`.
  AffineTransform followedBy(const AffineTransform& next) const {
    AffineTransform r;
    r.a = next.a * a + next.c * b;
    r.b = next.b * a + next.d * b;
    r.c = next.a * c + next.c * d;
    r.d = next.b * c + next.d * d;
    r.tx = next.a * tx + next.c * ty + next.tx;
    r.ty = next.b * tx + next.d * ty + next.ty;
    return r;
  }
  AffineTransform translatedBy(float x, float y) const { return followedBy({1.0f, 0.0f, 0.0f, 1.0f, x, y}); }
  AffineTransform scaledBy(float x, float y) const { return followedBy({x, 0.0f, 0.0f, y, 0.0f, 0.0f}); }
  // Counterclockwise in a y-up frame.
  AffineTransform rotatedBy(float radians) const {
    const float cs = std::cos(radians), sn = std::sin(radians);
    return followedBy({cs, sn, -sn, cs, 0.0f, 0.0f});
  }
};
