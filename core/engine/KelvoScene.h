// What a transformation warps and draws: the photo as a texture on a deformable
// grid, the viewport, and the warps the face effects call (pixels, origin bottom
// left, y up). A scene without a grid ignores every warp. Used on one thread; every
// call that touches GL (setImage, setViewportRect, render, destruction after
// setImage) needs the run's context current.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/KelvoGrid.h"
#include "core/engine/KelvoTexture.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class KelvoScene {
 public:
  KelvoScene();
  ~KelvoScene();
  KelvoScene(const KelvoScene&) = delete;
  KelvoScene& operator=(const KelvoScene&) = delete;

  // Replaces the texture by one made from the image and uploads it.
  void setImage(const Image& image);
  // Sets the GL viewport to the rectangle's size (origin ignored); the first call
  // fixes viewSize, later ones leave it.
  void setViewportRect(RectF rect);
  // Lays a new grid of cells of this size over viewSize.
  void setGridSize(SizeF cell);

  // The stepped stretch: numSteps grid stretches along the way from `from` to
  // `toPoint`, the first one a step along the way, each stepLenght steps long.
  void stretchFromPoint(PointF from, PointF toPoint, float withRadius);
  void dilateAtPoint(PointF at, float withRadius, float andStrenght);
  void startCircleSafeZoneAtPoint(PointF at, float withRadius);
  void stopCircleSafeZone();
  void setCurvePower(float power);
  void setSafeZoneCurvePower(float power);

  // The grid stretches (start, end) that stretchFromPoint hands to the grid.
  struct StretchStep {
    PointF start;
    PointF end;
  };
  static std::vector<StretchStep> stretchSteps(PointF from, PointF toPoint, int32_t numSteps,
                                               float stepLenght);

  // Draws the texture on the grid into the bound framebuffer.
  void render();

  // nullptr until setGridSize; for operations the scene does not forward.
  KelvoGrid* grid() { return imgGrid_.get(); }
  const KelvoGrid* grid() const { return imgGrid_.get(); }
  const KelvoTexture* texture() const { return texture_.get(); }
  uint32_t textureName() const { return textureName_; }
  SizeF gridSize() const { return gridSize_; }
  SizeF viewSize() const { return viewSize_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  int32_t numSteps() const { return numSteps_; }
  void setNumSteps(int32_t steps) { numSteps_ = steps; }
  float stepLenght() const { return stepLenght_; }
  void setStepLenght(float length) { stepLenght_ = length; }

 private:
  std::unique_ptr<KelvoTexture> texture_;
  uint32_t textureName_ = 0;
  std::unique_ptr<KelvoGrid> imgGrid_;
  SizeF gridSize_;
  SizeF viewSize_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t numSteps_ = 1;
  float stepLenght_ = 1.0f;
  std::vector<float> strip_;  // one row's positions then texture coordinates, reused
};
