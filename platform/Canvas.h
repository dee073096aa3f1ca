// A drawing surface with the semantics of the phone platform's bitmap contexts, over a
// QImage (Format_ARGB32_Premultiplied, row 0 at the top) and QPainter.
//
// Frames: a YUp canvas has its origin at the bottom-left pixel corner with y growing
// upwards (a bitmap context); a YDown canvas has its origin at the top left with y
// growing downwards (an image context of the interface toolkit). translate, scale,
// rotate and concat apply to the user space before the current transform, as in those
// contexts; rotate() turns from +x towards +y by the given radians.
//
// Pictures: drawImage() places the picture's top row at the rectangle's max-y edge, so
// it is upright in a YUp frame and upside down in a YDown frame. drawImageInFlippedFrame()
// places the top row at the min-y edge: upright in a YDown frame.
//
// Masks (both placed like drawImage, clip out everything outside their rectangle, and
// intersect with earlier clips until the matching restore()):
// - clipToMask: the picture's grey level is the coverage: white shows what is drawn
//   afterwards, black hides it, grey shows it partly (transparent counts as black).
// - clipToImageMask: an image mask: the sample is the first colour byte of each 32-bit
//   pixel (blue of the premultiplied picture; the grey level of an opaque grey picture):
//   0 (black) shows, 255 (white) hides.
// Drawing under a mask goes through an offscreen layer merged by the coverage; such
// layers (and those of the blend modes) cover only the drawn shape's pixel bounds.
//
// Blend modes: Normal (source over), Multiply, Screen and SoftLight (the separable
// blend formulas of PDF, applied against what is already drawn), Copy (replaces the
// destination in the drawn shape). The alpha multiplies what every later drawing adds.
// Paths are filled with the non-zero winding rule. save()/restore() keep the transform,
// clips, masks, blend mode, alpha and fill colour; an unmatched restore() does nothing.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"

class QPainter;

class Canvas {
 public:
  enum class Frame { YUp, YDown };
  enum class BlendMode { Normal, Multiply, Screen, SoftLight, Copy };

  // A transparent canvas; a size below 1 pixel (or non-finite) gives a null canvas on
  // which every call does nothing.
  Canvas(int width, int height, Frame frame = Frame::YUp);
  // A canvas starting with a copy of the picture, at its size.
  explicit Canvas(const QImage& picture, Frame frame = Frame::YUp);

  bool isNull() const { return image_.isNull(); }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // A copy of the pixels (Format_ARGB32_Premultiplied).
  QImage image() const { return image_; }

  void save();
  void restore();

  void translate(float dx, float dy);
  void scale(float sx, float sy);
  void rotate(float radians);
  void concat(const QTransform& t);
  // User space to device pixels (x right, y down from the top-left corner).
  QTransform transform() const { return state_.ctm; }

  void setBlendMode(BlendMode mode) { state_.blend = mode; }
  BlendMode blendMode() const { return state_.blend; }
  void setAlpha(float alpha);
  float alpha() const { return state_.alpha; }
  void setFillColor(const QColor& color) { state_.fill = color; }

  void fillRect(RectF rect);
  void fillPath(const QPainterPath& path);
  void drawImage(const QImage& picture, RectF rect, bool smooth = true);
  void drawImageInFlippedFrame(const QImage& picture, RectF rect, bool smooth = true);

  void clipToRect(RectF rect);
  void clipToMask(const QImage& mask, RectF rect, bool smooth = true);
  void clipToImageMask(const QImage& mask, RectF rect, bool smooth = false);

 private:
  struct State {
    QTransform ctm;
    QPainterPath clip;  // device pixels; meaningful when hasClip
    bool hasClip = false;
    std::shared_ptr<const QImage> coverage;  // device-size, coverage in the alpha byte
    BlendMode blend = BlendMode::Normal;
    float alpha = 1.0f;
    QColor fill = Qt::black;
  };

  // Runs `op` in the frame `placement` maps to device pixels; `shapeBounds` (in that
  // frame) holds everything op draws.
  void draw(const QTransform& placement, const QRectF& shapeBounds, const std::function<void(QPainter&)>& op);
  void setUp(QPainter& painter, const QTransform& placement, QPoint layerOrigin, bool blendInPainter) const;
  // The device pixels a layer needs for a shape with these device bounds.
  QRect layerBounds(const QRectF& deviceBounds) const;
  void addCoverage(const QImage& coverageSource, RectF rect, bool smooth);
  void drawPlaced(const QImage& picture, const QTransform& placement, bool smooth);
  static QTransform picturePlacement(const QImage& picture, RectF rect, bool topAtMaxY);

  QImage image_;
  State state_;
  std::vector<State> saved_;
};
