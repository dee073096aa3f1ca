// The affine change a View applies to itself: a scale (negative x mirrors) and a
// rotation about the view's centre, then a translation in its parent's points.
// Kept as separate parts so that animations interpolate each part exactly.
#pragma once

struct ViewTransform {
  float translateX = 0.0f;
  float translateY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotation = 0.0f;  // radians, clockwise on screen (y grows downwards)

  static ViewTransform identity() { return {}; }
  static ViewTransform translation(float x, float y) { return {x, y, 1.0f, 1.0f, 0.0f}; }
  static ViewTransform scale(float x, float y) { return {0.0f, 0.0f, x, y, 0.0f}; }
  static ViewTransform rotationBy(float radians) { return {0.0f, 0.0f, 1.0f, 1.0f, radians}; }

  bool isIdentity() const { return *this == ViewTransform(); }
  bool hasLinearPart() const { return scaleX != 1.0f || scaleY != 1.0f || rotation != 0.0f; }
  friend bool operator==(const ViewTransform& a, const ViewTransform& b) {
    return a.translateX == b.translateX && a.translateY == b.translateY && a.scaleX == b.scaleX &&
           a.scaleY == b.scaleY && a.rotation == b.rotation;
  }
};
