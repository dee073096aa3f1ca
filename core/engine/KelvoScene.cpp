/*
 * Implements KelvoScene: it holds the photo's texture, the viewport size and a KelvoGrid, passes
 * warp requests on to the grid, and draws the deformed grid with undeformed texture coordinates so
 * the photo appears warped. The mesh frame comes from viewSize_, which the first setViewportRect
 * call sets, so that call must come before setGridSize. setGridSize replaces the grid with a fresh
 * one, dropping earlier warps, the safe zone and the curve powers. Settings sent while no grid
 * exists are dropped.
 */
#include "core/engine/KelvoScene.h"

#include <GLES/gl.h>

#include <cmath>

#include "core/engine/VectorUtils.h"

KelvoScene::KelvoScene() = default;

KelvoScene::~KelvoScene() = default;

void KelvoScene::setImage(const Image& image) {
  // The texture deletes its GL name when destroyed.
  texture_.reset();
  // The name stays 0 unless the new texture's tag() is non-zero; only then is the texture loaded
  // and its GL name kept for render to bind.
  textureName_ = 0;
  texture_ = std::make_unique<KelvoTexture>(image);
  if (texture_->tag()) {
    texture_->loadTexture();
    textureName_ = texture_->textureName();
  }
}

void KelvoScene::setViewportRect(RectF rect) {
  // Each side is clamped to 0..65536 whole pixels, and NaN, zero and negative sizes give 0.
  const auto side = [](float v) -> GLsizei {
    if (!(v > 0.0f)) return 0;
    return v < 65536.0f ? static_cast<GLsizei>(v) : 65536;
  };
  glViewport(0, 0, side(rect.width()), side(rect.height()));
  // Only the first size is kept: later viewport changes affect drawing but not the mesh frame that
  // warps and setGridSize use.
  if (viewSize_.width == 0.0f && viewSize_.height == 0.0f) viewSize_ = rect.size;
}

void KelvoScene::setGridSize(SizeF cell) {
  gridSize_ = cell;
  // A new grid starts with default curve powers and types and no safe zone. A failed layout, for
  // example with no viewport yet (0 x 0), leaves width_ and height_ at 0.
  imgGrid_ = std::make_unique<KelvoGrid>();
  imgGrid_->setGrid2D(cell, viewSize_);
  width_ = imgGrid_->width();
  height_ = imgGrid_->height();
}

std::vector<KelvoScene::StretchStep> KelvoScene::stretchSteps(PointF from, PointF toPoint, int32_t numSteps,
                                                              float stepLenght) {
  std::vector<StretchStep> steps;
  // Zero or negative step counts give no steps.
  if (numSteps < 1) return steps;
  const PointF way = toPoint - from;
  const float d = vectorLength(way);
  const PointF u = vectorNormalize(way);
  // Example: from (0, 0) to (30, 0) with 3 steps and stepLenght 0.5 gives s = 10 and the steps
  // (10,0)->(15,0), (20,0)->(25,0) and (30,0)->(35,0). Steps start one step in, and the last one
  // starts on toPoint.
  const float s = d / static_cast<float>(numSteps);
  const float length = s * stepLenght;
  steps.reserve(static_cast<std::size_t>(numSteps));
  for (int32_t k = 1; k <= numSteps; ++k) {
    const PointF start = from + u * (s * static_cast<float>(k));
    const PointF end = start + u * length;
    // A stretch to its own start normalises a zero vector: NaN marks the step void.
    if (std::isnan(start.x) || std::isnan(end.x)) continue;
    steps.push_back({start, end});
  }
  return steps;
}

void KelvoScene::stretchFromPoint(PointF from, PointF toPoint, float withRadius) {
  if (!imgGrid_) return;
  // Each step warps the mesh the previous step left, so the effect builds up along the path.
  for (const StretchStep& step : stretchSteps(from, toPoint, numSteps_, stepLenght_))
    imgGrid_->stretchFromPoint(step.start, step.end, withRadius);
}

void KelvoScene::dilateAtPoint(PointF at, float withRadius, float andStrenght) {
  if (imgGrid_) imgGrid_->dilateAtPoint(at, withRadius, andStrenght);
}

void KelvoScene::startCircleSafeZoneAtPoint(PointF at, float withRadius) {
  if (imgGrid_) imgGrid_->startCircleSafeZoneAtPoint(at, withRadius);
}

void KelvoScene::stopCircleSafeZone() {
  if (imgGrid_) imgGrid_->stopCircleSafeZone();
}

void KelvoScene::setCurvePower(float power) {
  if (imgGrid_) imgGrid_->setCurvePower(power);
}

void KelvoScene::setSafeZoneCurvePower(float power) {
  if (imgGrid_) imgGrid_->setSafeZoneCurvePower(power);
}

void KelvoScene::render() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureName_);
  const float* vertices = imgGrid_ ? imgGrid_->grid2D() : nullptr;
  const uint32_t w = imgGrid_ ? imgGrid_->width() : 0;
  const uint32_t h = imgGrid_ ? imgGrid_->height() : 0;
  // Without a laid-out grid nothing is drawn, but texture state is still enabled and then reset.
  if (vertices != nullptr && w > 0 && h > 0) {
    // Each cell row is one strip of 2 (W + 1) vertices, taken column by column, bottom vertex then
    // top. strip_ holds their 3-float positions followed by their 2-float texture coordinates and
    // is reused for every row and frame.
    const std::size_t count = 2 * (static_cast<std::size_t>(w) + 1);
    strip_.resize(count * 5);
    float* positions = strip_.data();
    float* texCoords = strip_.data() + count * 3;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    const std::size_t rowLength = static_cast<std::size_t>(w) + 1;
    for (uint32_t j = 0; j < h; ++j) {
      for (uint32_t i = 0; i <= w; ++i) {
        for (uint32_t dj = 0; dj < 2; ++dj) {
          const std::size_t v = 2 * static_cast<std::size_t>(i) + dj;
          const float* p = vertices + 2 * (i + (j + dj) * rowLength);
          positions[3 * v] = p[0];
          positions[3 * v + 1] = p[1];
          positions[3 * v + 2] = 0.0f;
          // Texture coordinates stay on the regular lattice while positions come from the warped
          // grid; that difference is what shows the deformation.
          texCoords[2 * v] = static_cast<float>(i) / static_cast<float>(w);
          texCoords[2 * v + 1] = static_cast<float>(j + dj) / static_cast<float>(h);
        }
      }
      glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}
