/*
 * Implements KelvoGrid: it builds the vertex array, converts between device coordinates and mesh
 * pixels, and deforms interior vertices by stretches and dilations. Every warp reads a vertex's
 * current position through pixelAt, moves it in pixels and writes it back through storePixel, so
 * successive warps build on the already deformed mesh. The safe zone scales both stretch kinds
 * until stopCircleSafeZone, but dilateAtPoint never consults it. Until setGrid2D succeeds with at
 * least 2 cells per side, every warp returns without moving anything.
 */
#include "core/engine/KelvoGrid.h"

#include <cmath>
#include <limits>

#include "core/engine/VectorUtils.h"

namespace {
// Far above any photo's needs (a 768 x 1024 photo at 4-pixel cells has 192 x 256),
// low enough that a bad cell size cannot ask for gigabytes.
constexpr float kMaxCellsPerSide = 16384.0f;
// A per-side cap alone still allows 16385 squared vertices; this total of 2^24 vertices bounds the
// array at 2^25 floats, 128 MiB.
constexpr std::size_t kMaxVertices = std::size_t(1) << 24;
// The nearest-vertex search only takes vertices nearer than this (pixels).
constexpr float kNearestSearchLimit = 10000.0f;
// Share of a stretch that a vertex inside or on the safe zone's circle still takes.
constexpr float kSafeZoneInnerShare = 0.05f;
// With the safe zone on, moveVertex gives a vertex inside or on the circle 0.05 of its delta, and
// one outside 0.05 + 0.95, the whole delta.
constexpr float kSafeZoneOuterShare = 0.95f;
}  // namespace

KelvoGrid::~KelvoGrid() { delete[] grid2D_; }

float* KelvoGrid::setGrid2D(SizeF cell, SizeF mesh) {
  // Everything is reset before the sizes are checked, so a failed call frees the old array and
  // leaves an empty 0 x 0 grid, with meshSize_ still updated.
  delete[] grid2D_;
  grid2D_ = nullptr;
  vertexCount_ = 0;
  width_ = 0;
  height_ = 0;
  meshSize_ = mesh;

  // Example: a 768 x 1024 mesh with 4 x 4 cells gives 192 x 256 cells, 193 x 257 = 49,601 vertices
  // and 99,202 floats; a zero or negative size gives less than one cell and fails.
  const float across = std::trunc(mesh.width / cell.width);
  const float up = std::trunc(mesh.height / cell.height);
  // Also rejects NaN and infinity (every comparison with NaN is false).
  if (!(across >= 1.0f && across <= kMaxCellsPerSide && up >= 1.0f && up <= kMaxCellsPerSide)) return nullptr;
  const uint32_t w = static_cast<uint32_t>(across);
  const uint32_t h = static_cast<uint32_t>(up);
  // The count is computed in size_t so that (w + 1) * (h + 1) cannot wrap in 32 bits.
  const std::size_t count = std::size_t(w + 1) * std::size_t(h + 1);
  if (count > kMaxVertices) return nullptr;

  grid2D_ = new float[count * 2];
  vertexCount_ = count;
  width_ = w;
  height_ = h;
  // Example: with w = 192, column i = 96 lands at x = 2 * 96 / 192 - 1 = 0, the middle of the
  // mesh.
  for (uint32_t j = 0; j <= h; ++j) {
    for (uint32_t i = 0; i <= w; ++i) {
      const std::size_t index = i + std::size_t(j) * (w + 1);
      grid2D_[2 * index] = 2.0f * static_cast<float>(i) / static_cast<float>(w) - 1.0f;
      grid2D_[2 * index + 1] = 2.0f * static_cast<float>(j) / static_cast<float>(h) - 1.0f;
    }
  }
  return grid2D_;
}

bool KelvoGrid::indexOf(PointF ij, std::size_t* index) const {
  if (!grid2D_) return false;
  // The bounds include W and H, the border vertices. Fractional indices pass and are truncated
  // below, and NaN fails every comparison.
  if (!(ij.x >= 0.0f && ij.x <= static_cast<float>(width_) && ij.y >= 0.0f && ij.y <= static_cast<float>(height_)))
    return false;
  *index = static_cast<std::size_t>(ij.x) + static_cast<std::size_t>(ij.y) * (width_ + 1);
  return true;
}

PointF KelvoGrid::getGrid2DPoint(PointF ij) const {
  std::size_t index = 0;
  if (!indexOf(ij, &index)) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return PointF(nan, nan);
  }
  return PointF(grid2D_[2 * index], grid2D_[2 * index + 1]);
}

PointF KelvoGrid::getGrid2DPointPosition(PointF device) const {
  // This is the inverse of storePixel: device -1 maps to 0 and 1 maps to the mesh size, so x = 0
  // on a 768-wide mesh is pixel 384.
  return PointF((device.x + 1.0f) / 2.0f * meshSize_.width, (device.y + 1.0f) / 2.0f * meshSize_.height);
}

void KelvoGrid::setGrid2DPointPosition(PointF ij, PointF newPosition) {
  std::size_t index = 0;
  if (indexOf(ij, &index)) storePixel(index, newPosition);
}

PointF KelvoGrid::getGrid2DImage(PointF ij) const {
  // This uses only the cell counts, so it gives the undeformed texture coordinate even after
  // warps.
  return PointF(ij.x / static_cast<float>(width_), ij.y / static_cast<float>(height_));
}

PointF KelvoGrid::pixelAt(std::size_t index) const {
  return getGrid2DPointPosition(PointF(grid2D_[2 * index], grid2D_[2 * index + 1]));
}

void KelvoGrid::storePixel(std::size_t index, PointF p) {
  grid2D_[2 * index] = p.x / meshSize_.width * 2.0f - 1.0f;
  grid2D_[2 * index + 1] = p.y / meshSize_.height * 2.0f - 1.0f;
}

float KelvoGrid::falloff(float t) const {
  // Example with curvePower 2 at t = 0.5: type 1 gives 0.75, a broad plateau, and the other type
  // gives 0.25, a steeper drop; both give 1 at t = 0.
  if (curveType_ == 1) return 1.0f - std::pow(t, curvePower_);
  return std::pow(1.0f - t, curvePower_);
}

float KelvoGrid::safeZoneFactor(PointF p, float normaliser) const {
  // outside is the distance beyond the circle's edge, so f runs from 0 on the edge to 1 where
  // outside equals normaliser. Example with power 5 at half the normaliser: 1 - 0.5^5 = 0.96875,
  // so protection fades quickly away from the circle.
  const float outside = pointDistance(p, circleSafeZonePoint_) - circleSafeZoneRadius_;
  const float f = 1.0f - std::pow(1.0f - outside / normaliser, safeZoneCurvePower_);
  // Inside the zone the base exceeds 1 (f < 0); far out it turns negative and a
  // fractional power gives NaN: both mean "no protection".
  if (!std::isfinite(f) || f < 0.0f || f > 1.0f) return 1.0f;
  return f;
}

void KelvoGrid::moveVertex(std::size_t index, PointF p, PointF delta) {
  if (!isCircleSafeZone_) {
    storePixel(index, p + delta);
    return;
  }
  // Inside or on the circle only 5% of the delta applies; outside, the other 95% is added back, so
  // the vertex takes the full delta, already scaled by safeZoneFactor.
  PointF moved = p + delta * kSafeZoneInnerShare;
  if (pointDistance(p, circleSafeZonePoint_) > circleSafeZoneRadius_) moved = moved + delta * kSafeZoneOuterShare;
  storePixel(index, moved);
}

void KelvoGrid::stretchFromPoint(PointF from, PointF toPoint, float withRadius) {
  startPoint_ = from;
  endPoint_ = toPoint;
  radius_ = withRadius;
  if (stretchType_ == 2) {
    stretchByIndexDistance();
  } else if (stretchType_ == 3) {
    stretchByPixelDistance();
  }
}

void KelvoGrid::stretchByIndexDistance() {
  // At least 2 cells per side are needed for an interior vertex to exist, since the loops cover i
  // in 1..W-1 and j in 1..H-1.
  if (!grid2D_ || width_ < 2 || height_ < 2) return;
  const uint32_t stride = width_ + 1;

  float best = kNearestSearchLimit;
  bool found = false;
  int64_t iN = 0;
  int64_t jN = 0;
  for (uint32_t i = 1; i < width_; ++i) {
    for (uint32_t j = 1; j < height_; ++j) {
      const float d = pointDistance(pixelAt(i + std::size_t(j) * stride), startPoint_);
      // The strict < keeps the first of equal distances in i-major order. A start 10000 pixels or
      // more from every interior vertex finds none.
      if (d < best) {
        best = d;
        iN = i;
        jN = j;
        found = true;
      }
    }
  }
  // No interior vertex near the start: there is nothing to drag.
  if (!found) return;

  // The radius in grid steps; the horizontal cell width serves both directions.
  const float steps = radius_ / (meshSize_.width / static_cast<float>(width_));
  // Example: radius 40 on a 768-wide mesh with W = 192 (4-pixel cells) gives 10 steps, so a vertex
  // 3 columns and 4 rows from the nearest one has w = 5 and falloff(0.5).
  const PointF vector = endPoint_ - startPoint_;
  // Factor 1 is reached by vertices that lie as far beyond the zone's edge as the start does.
  const float normaliser = pointDistance(startPoint_, circleSafeZonePoint_) - circleSafeZoneRadius_;
  for (uint32_t i = 1; i < width_; ++i) {
    const float di = static_cast<float>(static_cast<int64_t>(i) - iN);
    for (uint32_t j = 1; j < height_; ++j) {
      const float dj = static_cast<float>(static_cast<int64_t>(j) - jN);
      const float w = std::sqrt(di * di + dj * dj);
      // The negated test also skips every vertex when steps is NaN, as a NaN radius gives.
      if (!(w < steps)) continue;
      const std::size_t index = i + std::size_t(j) * stride;
      const PointF p = pixelAt(index);
      const float f = isCircleSafeZone_ ? safeZoneFactor(p, normaliser) : 1.0f;
      moveVertex(index, p, vector * falloff(w / steps) * f);
    }
  }
}

void KelvoGrid::stretchByPixelDistance() {
  if (!grid2D_ || width_ < 2 || height_ < 2) return;
  const uint32_t stride = width_ + 1;
  const PointF vector = endPoint_ - startPoint_;
  // Adding the radius means only the stretch's farthest point from the zone reaches factor 1, so
  // vertices within the stretch keep some protection.
  const float normaliser = pointDistance(startPoint_, circleSafeZonePoint_) + radius_ - circleSafeZoneRadius_;
  for (uint32_t i = 1; i < width_; ++i) {
    for (uint32_t j = 1; j < height_; ++j) {
      const std::size_t index = i + std::size_t(j) * stride;
      const PointF p = pixelAt(index);
      // Unlike the index stretch, this skips vertices strictly inside the zone outright, so
      // moveVertex's inner share reaches only those exactly on the circle.
      if (isCircleSafeZone_ && pointDistance(p, circleSafeZonePoint_) < circleSafeZoneRadius_) continue;
      const float l = pointDistance(p, startPoint_);
      // The falloff runs over l / radius in [0, 1), measured from the start point itself rather
      // than from a vertex.
      if (!(l < radius_)) continue;
      const float f = isCircleSafeZone_ ? safeZoneFactor(p, normaliser) : 1.0f;
      moveVertex(index, p, vector * falloff(l / radius_) * f);
    }
  }
}

void KelvoGrid::dilateAtPoint(PointF at, float withRadius, float andStrenght) {
  startPoint_ = at;
  radius_ = withRadius;
  // startPoint_ and radius_ are recorded even when the grid is too small to warp.
  if (!grid2D_ || width_ < 2 || height_ < 2) return;
  const uint32_t stride = width_ + 1;
  for (uint32_t i = 1; i < width_; ++i) {
    for (uint32_t j = 1; j < height_; ++j) {
      const std::size_t index = i + std::size_t(j) * stride;
      const PointF p = pixelAt(index);
      const float d = pointDistance(p, startPoint_);
      if (!(d < radius_)) continue;
      // Example: radius 50, a vertex at (25, 0) from the centre and strength 0.4 give rest 0.5 and
      // f = 0.1, so the vertex moves to (27.5, 0). A vertex at the centre has zero offset and
      // stays put.
      const double rest = 1.0 - static_cast<double>(d) / static_cast<double>(radius_);
      const float f = static_cast<float>(static_cast<double>(andStrenght) * rest * rest);
      storePixel(index, p + (p - startPoint_) * f);
    }
  }
}

void KelvoGrid::startCircleSafeZoneAtPoint(PointF at, float withRadius) {
  isCircleSafeZone_ = true;
  circleSafeZonePoint_ = at;
  circleSafeZoneRadius_ = withRadius;
}

// The point and radius are kept, so the getters still report the last zone.
void KelvoGrid::stopCircleSafeZone() { isCircleSafeZone_ = false; }
