// The deformable mesh behind every photo warp: (W + 1) x (H + 1) vertices in
// normalised device coordinates (-1..1), stored as contiguous floats x, y with
// vertex (i, j) at index i + j * (W + 1), j counted from the bottom. Warps take
// pixel positions in the mesh frame (origin bottom left, y up) and move interior
// vertices only; border vertices never move. Each warp is one pass over the array
// with no allocation. One grid belongs to one scene and is used on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Geometry.h"

class KelvoGrid {
 public:
  KelvoGrid() = default;
  ~KelvoGrid();
  KelvoGrid(const KelvoGrid&) = delete;
  KelvoGrid& operator=(const KelvoGrid&) = delete;

  // Lays the grid out: W = mesh.width / cell.width and H = mesh.height / cell.height,
  // truncated; vertex (i, j) at (2i / W - 1, 2j / H - 1). Returns the vertex array,
  // or nullptr (grid emptied) when the sizes give no cell, are not finite or would
  // need an unreasonably large array.
  float* setGrid2D(SizeF cell, SizeF mesh);

  // Vertex access by (i, j) given as floats (whole numbers). An index outside the
  // grid reads (NaN, NaN) and writes nothing.
  PointF getGrid2DPoint(PointF ij) const;
  // Device coordinates to pixels of meshSize.
  PointF getGrid2DPointPosition(PointF device) const;
  // Stores a pixel position as vertex (i, j).
  void setGrid2DPointPosition(PointF ij, PointF newPosition);
  // Texture coordinate (i / W, j / H).
  PointF getGrid2DImage(PointF ij) const;

  // Records start, end and radius, then runs the stretch of stretchType():
  // 2 measures the falloff in grid steps from the vertex nearest the start,
  // 3 in pixels from the start; any other type moves nothing.
  void stretchFromPoint(PointF from, PointF toPoint, float withRadius);
  // Pushes the vertices within the radius away from the centre by
  // andStrenght * (1 - d / radius)^2 of their offset (negative pulls inwards).
  void dilateAtPoint(PointF at, float withRadius, float andStrenght);

  // A circular zone that stretches leave (almost) alone until stopped.
  void startCircleSafeZoneAtPoint(PointF at, float withRadius);
  void stopCircleSafeZone();

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  SizeF meshSize() const { return meshSize_; }
  // nullptr until setGrid2D succeeds. The scene draws straight from this array.
  float* grid2D() { return grid2D_; }
  const float* grid2D() const { return grid2D_; }
  std::size_t vertexCount() const { return vertexCount_; }

  PointF startPoint() const { return startPoint_; }
  PointF endPoint() const { return endPoint_; }
  float radius() const { return radius_; }
  bool isCircleSafeZone() const { return isCircleSafeZone_; }
  PointF circleSafeZonePoint() const { return circleSafeZonePoint_; }
  float circleSafeZoneRadius() const { return circleSafeZoneRadius_; }

  float curvePower() const { return curvePower_; }
  void setCurvePower(float v) { curvePower_ = v; }
  float safeZoneCurvePower() const { return safeZoneCurvePower_; }
  void setSafeZoneCurvePower(float v) { safeZoneCurvePower_ = v; }
  // 1: k = 1 - t^curvePower; any other value: k = (1 - t)^curvePower.
  int32_t curveType() const { return curveType_; }
  void setCurveType(int32_t v) { curveType_ = v; }
  int32_t stretchType() const { return stretchType_; }
  void setStretchType(int32_t v) { stretchType_ = v; }

 private:
  void stretchByIndexDistance();
  void stretchByPixelDistance();
  float falloff(float t) const;
  float safeZoneFactor(PointF p, float normaliser) const;
  void moveVertex(std::size_t index, PointF p, PointF delta);
  PointF pixelAt(std::size_t index) const;
  void storePixel(std::size_t index, PointF p);
  bool indexOf(PointF ij, std::size_t* index) const;

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  SizeF meshSize_;
  float* grid2D_ = nullptr;
  std::size_t vertexCount_ = 0;
  PointF startPoint_;
  PointF endPoint_;
  float radius_ = 0.0f;
  bool isCircleSafeZone_ = false;
  PointF circleSafeZonePoint_;
  float circleSafeZoneRadius_ = 0.0f;
  float curvePower_ = 1.0f;
  float safeZoneCurvePower_ = 5.0f;
  int32_t curveType_ = 0;
  int32_t stretchType_ = 2;
};
