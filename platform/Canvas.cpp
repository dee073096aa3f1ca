#include "platform/Canvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {


float clamp01(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

// The separable blend functions of PDF on straight colour values in 0 ... 1.
float blendChannel(Canvas::BlendMode mode, float cb, float cs) {
  switch (mode) {
    case Canvas::BlendMode::Multiply: return cb * cs;
    case Canvas::BlendMode::Screen: return cb + cs - cb * cs;
    case Canvas::BlendMode::SoftLight: {
      if (cs <= 0.5f) return cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
      const float d = cb <= 0.25f ? ((16.0f * cb - 12.0f) * cb + 4.0f) * cb : std::sqrt(cb);
      return cb + (2.0f * cs - 1.0f) * (d - cb);
    }
    default: return cs;
  }
}

// Composites a layer onto the backdrop with a separable blend mode (premultiplied):
// co = cs (1 - ab) + cb (1 - as) + as ab B(cb / ab, cs / as); ao = as + ab - as ab.
void blendLayer(QImage& backdrop, const QImage& layer, Canvas::BlendMode mode) {
  for (int y = 0; y < backdrop.height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < backdrop.width(); ++x) {
      const int sa8 = qAlpha(s[x]);
      if (sa8 == 0) continue;
      const float as = sa8 / 255.0f, ab = qAlpha(d[x]) / 255.0f;
      const float sc[3] = {qRed(s[x]) / 255.0f, qGreen(s[x]) / 255.0f, qBlue(s[x]) / 255.0f};
      const float bc[3] = {qRed(d[x]) / 255.0f, qGreen(d[x]) / 255.0f, qBlue(d[x]) / 255.0f};
      int out[3];
      for (int c = 0; c < 3; ++c) {
        const float b = ab > 0.0f ? blendChannel(mode, clamp01(bc[c] / ab), clamp01(sc[c] / as)) : 0.0f;
        const float co = sc[c] * (1.0f - ab) + bc[c] * (1.0f - as) + as * ab * b;
        out[c] = static_cast<int>(std::lround(clamp01(co) * 255.0f));
      }
      const int ao = static_cast<int>(std::lround(clamp01(as + ab - as * ab) * 255.0f));
      d[x] = qRgba(std::min(out[0], ao), std::min(out[1], ao), std::min(out[2], ao), ao);
    }
  }
}

// destination := destination + (drawn - destination) * coverage, per byte, over the
// area of `drawn` placed at `origin` (destination and coverage share one size).
void mergeByCoverage(QImage& destination, QPoint origin, const QImage& drawn, const QImage& coverage) {
  for (int y = 0; y < drawn.height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(destination.scanLine(origin.y() + y)) + origin.x();
    const auto* s = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(coverage.constScanLine(origin.y() + y)) + origin.x();
    for (int x = 0; x < drawn.width(); ++x) {
      const int k = qAlpha(m[x]);
      if (k == 0 || d[x] == s[x]) continue;
      auto mix = [k](int a, int b) { return (a * (255 - k) + b * k + 127) / 255; };
      d[x] = qRgba(mix(qRed(d[x]), qRed(s[x])), mix(qGreen(d[x]), qGreen(s[x])), mix(qBlue(d[x]), qBlue(s[x])),
                   mix(qAlpha(d[x]), qAlpha(s[x])));
    }
  }
}

bool finite(RectF r) { return r.isFinite(); }

}  // namespace

Canvas::Canvas(int width, int height, Frame frame) {
  if (width < 1 || height < 1) return;
  image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image_.isNull()) return;
  image_.fill(Qt::transparent);
  if (frame == Frame::YUp) state_.ctm = QTransform(1, 0, 0, -1, 0, height);
}

Canvas::Canvas(const QImage& picture, Frame frame) : Canvas(picture.width(), picture.height(), frame) {
  if (!image_.isNull()) image_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Canvas::save() { saved_.push_back(state_); }

void Canvas::restore() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

void Canvas::translate(float dx, float dy) { state_.ctm = QTransform::fromTranslate(dx, dy) * state_.ctm; }
void Canvas::scale(float sx, float sy) { state_.ctm = QTransform::fromScale(sx, sy) * state_.ctm; }
void Canvas::rotate(float radians) { state_.ctm = QTransform().rotateRadians(radians) * state_.ctm; }
void Canvas::concat(const QTransform& t) { state_.ctm = t * state_.ctm; }
void Canvas::setAlpha(float alpha) { state_.alpha = clamp01(alpha); }

void Canvas::setUp(QPainter& painter, const QTransform& placement, QPoint layerOrigin, bool blendInPainter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QTransform toLayer = QTransform::fromTranslate(-layerOrigin.x(), -layerOrigin.y());
  if (state_.hasClip) {
    painter.setTransform(toLayer);
    painter.setClipPath(state_.clip);
  }
  painter.setTransform(placement * toLayer);
  painter.setOpacity(state_.alpha);
  painter.setCompositionMode(blendInPainter && state_.blend == BlendMode::Copy ? QPainter::CompositionMode_Source
                                                                               : QPainter::CompositionMode_SourceOver);
}

QRect Canvas::layerBounds(const QRectF& deviceBounds) const {
  // Antialiased edges and smooth sampling reach a pixel beyond the shape's exact bounds.
  if (!std::isfinite(deviceBounds.x()) || !std::isfinite(deviceBounds.y()) || !std::isfinite(deviceBounds.width()) ||
      !std::isfinite(deviceBounds.height()))
    return QRect();
  QRectF bounds = deviceBounds.normalized().adjusted(-2, -2, 2, 2);
  if (state_.hasClip) bounds = bounds.intersected(state_.clip.boundingRect().adjusted(-1, -1, 1, 1));
  // Cut to the canvas before rounding, so far-off shapes cannot overflow the integers.
  return bounds.intersected(QRectF(image_.rect())).toAlignedRect().intersected(image_.rect());
}

void Canvas::draw(const QTransform& placement, const QRectF& shapeBounds, const std::function<void(QPainter&)>& op) {
  if (image_.isNull()) return;
  const bool separable = state_.blend == BlendMode::Multiply || state_.blend == BlendMode::Screen ||
                         state_.blend == BlendMode::SoftLight;
  if (!separable && !state_.coverage) {
    QPainter painter(&image_);
    setUp(painter, placement, QPoint(0, 0), true);
    op(painter);
    return;
  }
  // Blend modes and masks go through a layer that covers only what the shape can
  // touch: a few small overlays on a large photo cost their own size, not the photo's.
  const QRect area = layerBounds(placement.mapRect(shapeBounds));
  if (area.isEmpty()) return;
  QImage drawn = image_.copy(area);
  if (separable) {
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
      QPainter painter(&layer);
      setUp(painter, placement, area.topLeft(), false);
      op(painter);
    }
    blendLayer(drawn, layer, state_.blend);
  } else {
    QPainter painter(&drawn);
    setUp(painter, placement, area.topLeft(), true);
    op(painter);
  }
  if (state_.coverage) {
    mergeByCoverage(image_, area.topLeft(), drawn, *state_.coverage);
  } else {
    QPainter copy(&image_);
    copy.setCompositionMode(QPainter::CompositionMode_Source);
    copy.drawImage(area.topLeft(), drawn);
  }
}

void Canvas::fillRect(RectF rect) {
  if (!finite(rect)) return;
  const QColor fill = state_.fill;
  const QRectF r(rect.x(), rect.y(), rect.width(), rect.height());
  draw(state_.ctm, r, [&](QPainter& p) { p.fillRect(r, fill); });
}

void Canvas::fillPath(const QPainterPath& path) {
  QPainterPath winding = path;
  winding.setFillRule(Qt::WindingFill);
  const QColor fill = state_.fill;
  draw(state_.ctm, winding.boundingRect(), [&](QPainter& p) { p.fillPath(winding, fill); });
}

QTransform Canvas::picturePlacement(const QImage& picture, RectF rect, bool topAtMaxY) {
  const qreal sx = rect.width() / picture.width();
  const qreal sy = rect.height() / picture.height();
  if (topAtMaxY) return QTransform(sx, 0, 0, -sy, rect.x(), rect.maxY());
  return QTransform(sx, 0, 0, sy, rect.x(), rect.y());
}

namespace {
// A placement that maps picture pixels one to one onto device pixels (possibly flipped)
// needs no resampling; smoothing it would blur the flipped copies.
bool pixelExact(const QTransform& t) {
  auto integral = [](qreal v) { return std::abs(v - std::round(v)) < 1e-4; };
  return t.type() <= QTransform::TxScale && std::abs(std::abs(t.m11()) - 1.0) < 1e-6 &&
         std::abs(std::abs(t.m22()) - 1.0) < 1e-6 && integral(t.dx()) && integral(t.dy());
}
}  // namespace

void Canvas::drawImage(const QImage& picture, RectF rect, bool smooth) {
  if (picture.isNull() || !finite(rect)) return;
  drawPlaced(picture, picturePlacement(picture, rect, true), smooth);
}

void Canvas::drawImageInFlippedFrame(const QImage& picture, RectF rect, bool smooth) {
  if (picture.isNull() || !finite(rect)) return;
  drawPlaced(picture, picturePlacement(picture, rect, false), smooth);
}

void Canvas::drawPlaced(const QImage& picture, const QTransform& placement, bool smooth) {
  const QTransform full = placement * state_.ctm;
  const bool smoothing = smooth && !pixelExact(full);
  draw(full, QRectF(picture.rect()), [&](QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, smoothing);
    p.drawImage(QPointF(0, 0), picture);
  });
}

void Canvas::clipToRect(RectF rect) {
  if (image_.isNull()) return;
  QPainterPath path;
  if (finite(rect)) path.addRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height()));
  path = state_.ctm.map(path);
  state_.clip = state_.hasClip ? state_.clip.intersected(path) : path;
  state_.hasClip = true;
}

void Canvas::clipToMask(const QImage& mask, RectF rect, bool smooth) {
  if (image_.isNull()) return;
  // Coverage in the alpha byte: the grey level of the premultiplied colour.
  QImage source = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 0; x < source.width(); ++x) line[x] = qRgba(0, 0, 0, qGray(line[x]));
  }
  addCoverage(source, rect, smooth);
}

void Canvas::clipToImageMask(const QImage& mask, RectF rect, bool smooth) {
  if (image_.isNull()) return;
  QImage source = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 0; x < source.width(); ++x) line[x] = qRgba(0, 0, 0, 255 - qBlue(line[x]));
  }
  addCoverage(source, rect, smooth);
}

void Canvas::addCoverage(const QImage& coverageSource, RectF rect, bool smooth) {
  QImage coverage(image_.size(), QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  if (!coverageSource.isNull() && finite(rect)) {
    QPainter painter(&coverage);
    const QTransform full = picturePlacement(coverageSource, rect, true) * state_.ctm;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && !pixelExact(full));
    painter.setTransform(full);
    painter.drawImage(QPointF(0, 0), coverageSource);
  }
  if (state_.coverage) {
    // Nested masks intersect: coverages multiply.
    for (int y = 0; y < coverage.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(coverage.scanLine(y));
      const auto* old = reinterpret_cast<const QRgb*>(state_.coverage->constScanLine(y));
      for (int x = 0; x < coverage.width(); ++x)
        line[x] = qRgba(0, 0, 0, (qAlpha(line[x]) * qAlpha(old[x]) + 127) / 255);
    }
  }
  state_.coverage = std::make_shared<const QImage>(std::move(coverage));
}
