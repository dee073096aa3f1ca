// Plain 32-bit float geometry values shared by every layer: points, sizes and
// rectangles as the engine and screens compute them (float, never double, so that
// results match the single-precision arithmetic the effects are tuned on).
#pragma once

#include <cmath>
#include <limits>

struct PointF {
  float x = 0.0f;
  float y = 0.0f;
  constexpr PointF() = default;
  constexpr PointF(float px, float py) : x(px), y(py) {}
  friend constexpr bool operator==(PointF a, PointF b) { return a.x == b.x && a.y == b.y; }
  friend constexpr PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr PointF operator-(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr PointF operator*(PointF a, float k) { return {a.x * k, a.y * k}; }
  // A marker at exactly (0, 0) is "not placed".
  constexpr bool isZero() const { return x == 0.0f && y == 0.0f; }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

struct SizeF {
  float width = 0.0f;
  float height = 0.0f;
  constexpr SizeF() = default;
  constexpr SizeF(float w, float h) : width(w), height(h) {}
  friend constexpr bool operator==(SizeF a, SizeF b) { return a.width == b.width && a.height == b.height; }
};

struct RectF {
  PointF origin;
  SizeF size;
  constexpr RectF() = default;
  constexpr RectF(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr RectF(PointF o, SizeF s) : origin(o), size(s) {}

  // The null rectangle: origin at infinity, size zero ("no rectangle applies").
  static constexpr RectF null() {
    return RectF(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
  }
  bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
  // Every component finite: safe to convert to integers or hand to a painter.
  bool isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
  }
  bool isEmpty() const { return isNull() || !isFinite() || size.width <= 0.0f || size.height <= 0.0f; }

  constexpr float x() const { return origin.x; }
  constexpr float y() const { return origin.y; }
  constexpr float width() const { return size.width; }
  constexpr float height() const { return size.height; }
  constexpr float minX() const { return origin.x; }
  constexpr float minY() const { return origin.y; }
  constexpr float maxX() const { return origin.x + size.width; }
  constexpr float maxY() const { return origin.y + size.height; }
  constexpr float midX() const { return origin.x + size.width / 2.0f; }
  constexpr float midY() const { return origin.y + size.height / 2.0f; }
  friend constexpr bool operator==(RectF a, RectF b) { return a.origin == b.origin && a.size == b.size; }
};
