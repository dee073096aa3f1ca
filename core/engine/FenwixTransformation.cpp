/*
 * Paints a moustache picture onto a photo, tinted from the person's own skin and brow.
 * `doImageTransformOnImage` rebuilds the face model, places the picture below the mouth along the
 * eye angle, and samples two skin squares and a brow rectangle at half scale. `tintFor` turns
 * those three colours into end tints and a light-layer opacity. Two layers are then built and
 * composited: the recoloured dark picture drawn normally, then the `_light` picture screened over
 * it. `sampleRects` and `placement` return empty defaults until `analyzeFace` has run, so it must
 * come first.
 */
#include "core/engine/FenwixTransformation.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/engine/BundlePicture.h"
#include "core/engine/RawImage.h"
#include "core/engine/Utils.h"
#include "core/engine/VectorUtils.h"
#include "platform/Canvas.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/ResourceLoader.h"

namespace {

// The pictures are drawn at this aspect whatever their own size.
constexpr float kAspect = 200.0f / 350.0f;
// Layers larger than this are refused: no face makes a moustache this wide.
constexpr float kMaxLayerSide = 16384.0f;

// Range measures how saturated a colour is: (200, 150, 100) has range 100.
int maxChannel(RGBColor c) { return std::max({c.red, c.green, c.blue}); }
int minChannel(RGBColor c) { return std::min({c.red, c.green, c.blue}); }
int range(RGBColor c) { return maxChannel(c) - minChannel(c); }

// Applies `fn` to each channel and clamps each result to 0 … 255.
template <typename Fn>
RGBColor perChannel(RGBColor c, Fn fn) {
  return FenwixTransformation::getRgbForRed(fn(c.red), fn(c.green), fn(c.blue));
}

// A canvas of the size's whole pixels, or none when it has no pixel or is absurdly large.
std::optional<Canvas> layerOfSize(SizeF size) {
  // Written as a negated test so that NaN sizes are refused too; a size of 10.7 by 20.2 gives a 10
  // by 20 canvas.
  if (!(size.width >= 1.0f && size.height >= 1.0f && size.width <= kMaxLayerSide && size.height <= kMaxLayerSide))
    return std::nullopt;
  return Canvas(static_cast<int>(size.width), static_cast<int>(size.height), Canvas::Frame::YUp);
}

}  // namespace

RGBColor FenwixTransformation::getRgbForRed(int red, int green, int blue) {
  return RGBColor::clamped(red, green, blue);
}

RGBColor FenwixTransformation::rgbStringToRgb(const QString& text) {
  // The separator is exactly ", ": "12, 34, 56" gives (12, 34, 56), but "12,34" is one part that
  // fails to parse and counts as 0.
  const QStringList parts = text.split(QStringLiteral(", "));
  int v[3] = {0, 0, 0};
  for (int i = 0; i < 3 && i < parts.size(); ++i) v[i] = parts[i].toInt();
  return getRgbForRed(v[0], v[1], v[2]);
}

std::optional<QVariantMap> FenwixTransformation::colorInfosForColorName(const QString& name) {
  // The table is read from disk afresh on every call.
  const QString path = ResourceLoader::pathForResource(QStringLiteral("Colors"), QStringLiteral("plist"));
  if (path.isEmpty()) return std::nullopt;
  const PropertyListReadResult table = PropertyList::readFile(path);
  if (!table.ok()) {
    Log::write(QStringLiteral("FenwixTransformation: cannot read the colour table: %1").arg(table.error));
    return std::nullopt;
  }
  for (const QVariant& entry : table.value.toList()) {
    const QVariantMap infos = entry.toMap();
    if (infos.value(QStringLiteral("name")).toString() == name) return infos;
  }
  return std::nullopt;
}

FenwixTransformation::Tint FenwixTransformation::tintFor(RGBColor skinLeft, RGBColor skinRight, RGBColor brow,
                                                         const std::optional<QVariantMap>& infosColor) {
  Tint tint;
  // Contrast is the mean skin brightness minus the brow's. Skins of 150 and 130 with a brow of 110
  // give 30, so each brow channel is lowered by 30. The stored contrast keeps the sampled 30.
  const int skinSum = skinLeft.brightness() + skinRight.brightness();
  tint.contrast = skinSum / 2 - brow.brightness();
  // A brow too close to the skin (but not on a very dark skin) is made 60 below it.
  if (tint.contrast <= 59 && skinSum >= 82) {
    const int shift = tint.contrast - 60;
    brow = perChannel(brow, [shift](int c) { return c + shift; });
  }
  // A brow more saturated than the skin is pulled to the skin's range of channels.
  const int W = range(brow);
  const int X = range(skinLeft) + range(skinRight);
  // Brow (120, 80, 40) has W = 80; skin ranges of 30 and 20 give X = 50. Since 80 − 25 ≥ 1, the
  // channels are mapped from 40 … 120 onto 68 … 92 around mid = 80, giving (92, 80, 68).
  if (W - X / 2 >= 1) {
    const int lo = minChannel(brow), hi = maxChannel(brow);
    const int mid = lo + W / 2;
    brow = perChannel(brow, [&](int c) {
      return static_cast<int>(Utils::mapValue(static_cast<float>(c), static_cast<float>(lo), static_cast<float>(hi),
                                              static_cast<float>(mid - X / 4), static_cast<float>(mid + X / 4)));
    });
  }
  // A table colour other than "auto" replaces the brow entirely. Each channel moves from the
  // skins' mean towards the table colour by `intensity`: skin reds 150 and 130 with a target of 60
  // at 0.5 give 100.
  if (infosColor && infosColor->value(QStringLiteral("name")).toString() != QLatin1String("auto")) {
    const QString colorText = infosColor->value(QStringLiteral("color")).toString();
    const RGBColor k = rgbStringToRgb(colorText);
    const float intensity = infosColor->value(QStringLiteral("intensity")).toFloat();
    const auto towards = [intensity](int left, int right, int target) {
      const int base = (left + right) / 2;
      return static_cast<int>(static_cast<float>(base) + intensity * static_cast<float>(target - base));
    };
    brow = getRgbForRed(towards(skinLeft.red, skinRight.red, k.red), towards(skinLeft.green, skinRight.green, k.green),
                        towards(skinLeft.blue, skinRight.blue, k.blue));
    // The logged difference is the mean skin brightness minus the new brow's.
    Log::write(QStringLiteral("----- %1").arg(colorText));
    Log::writef("diff %f", static_cast<double>(skinSum) / 2.0 - brow.brightness());
  }
  tint.brow = brow;
  // The picture's ends follow the light across the face.
  const float t = static_cast<float>(skinRight.brightness() - skinLeft.brightness()) / 4.0f;
  tint.hueLeft = perChannel(brow, [t](int c) { return static_cast<int>(static_cast<float>(c) - t); });
  tint.hueRight = perChannel(brow, [t](int c) { return static_cast<int>(static_cast<float>(c) + t); });
  // Contrast 0 gives opacity 0.2 and contrast 255 gives 0.7. A darker brow makes the light layer
  // stronger.
  tint.opacity = Utils::mapValue(static_cast<float>(tint.contrast), 0.0f, 255.0f, 0.2f, 0.7f);
  return tint;
}

QImage FenwixTransformation::getMustacheDarkOfSize(SizeF size, const QString& name, const QString& median,
                                                   RGBColor hueLeft, RGBColor hueRight) {
  const QImage picture = BundlePicture::named(name + QStringLiteral(".png"));
  std::optional<Canvas> layer = layerOfSize(size);
  if (picture.isNull() || !layer) return QImage();
  RawImage raw{Image(picture)};
  // A non-empty `median` makes both halves recolour from that one fixed colour. The pass below
  // passes none, so the picture's own half medians are used.
  if (!median.isEmpty()) {
    const RGBColor reference = rgbStringToRgb(median);
    raw.setUseHardEncodedAverage(true);
    raw.setAverageLeft(reference);
    raw.setAverageRight(reference);
  }
  raw.setHueLeft(hueLeft, hueRight);
  layer->drawImage(raw.getImage().bitmap(), RectF(0, 0, static_cast<float>(layer->width()),
                                                  static_cast<float>(layer->height())));
  return layer->image();
}

QImage FenwixTransformation::getMustacheLightOfSize(SizeF size, const QString& name, float opacity) {
  const QImage picture = BundlePicture::named(name + QStringLiteral("_light.png"));
  std::optional<Canvas> layer = layerOfSize(size);
  if (picture.isNull() || !layer) return QImage();
  // The alpha is set before drawing, so the whole light picture lands at that opacity.
  layer->setAlpha(opacity);
  layer->drawImage(picture, RectF(0, 0, static_cast<float>(layer->width()), static_cast<float>(layer->height())));
  return layer->image();
}

// Replaced on every run, so markers changed since the last run take effect.
void FenwixTransformation::analyzeFace() { face_ = analyzedFace(); }

FenwixTransformation::SampleRects FenwixTransformation::sampleRects() const {
  SampleRects r;
  if (!face_) return r;
  // `height` flips the face model's y-up points into the top-down frame of the samples. With
  // height 1000, a centre at y 700 and a side of 20, the square's top is at 290.
  const float de = face_->eyesDistance(), height = getImageSize().height;
  const PointF M = face_->mouthPos(), V = face_->faceDirectionV(), H = face_->faceDirectionH();
  // A rectangle given by its centre (or bottom middle) in the y-up frame, in the
  // picture's top-down frame.
  const auto centred = [height](PointF c, float w, float h) { return RectF(c.x - w / 2, height - c.y - h / 2, w, h); };
  const float side = 0.2f * de;
  // The skin squares are 0.2 eye distances wide, set 0.4 of `H` either side of a point 0.15 of `V`
  // back from the mouth.
  r.skinLeft = centred(M - V * 0.15f + H * 0.4f, side, side);
  r.skinRight = centred(M - V * 0.15f - H * 0.4f, side, side);
  // Above the left-side brow: its lower edge 0.12 eye distances above the eye.
  const PointF b = face_->eyeLPos() - vectorNormalize(V) * (0.12f * de);
  // The rectangle is 0.4 by 0.3 eye distances, centred across on `b`, with its top-down bottom
  // edge at `b`.
  r.brow = RectF(b.x - 0.2f * de, height - b.y - 0.3f * de, 0.4f * de, 0.3f * de);
  return r;
}

FenwixTransformation::Placement FenwixTransformation::placement() const {
  Placement p;
  if (!face_) return p;
  // An eye distance of 100 gives a 175 by 100 picture.
  const float w = 1.75f * face_->eyesDistance(), h = w * kAspect;
  p.anchor = face_->mouthPos() - face_->faceDirectionV() * 0.4f;
  p.angle = face_->eyesAngle();
  // The rectangle spans −h … 0 in y, so the anchor sits at the middle of one long edge.
  p.rect = RectF(-w / 2, -h, w, h);
  return p;
}

Image FenwixTransformation::doImageTransformOnImage(const Image& image) {
  analyzeFace();
  const SizeF S = getImageSize();
  // A null image or an unusable size returns the input unchanged.
  std::optional<Canvas> canvas = layerOfSize(S);
  if (image.isNull() || !canvas) return image;
  canvas->drawImage(image.uprightBitmap(), RectF(0, 0, S.width, S.height));

  const QString name = infosMustache_.value(QStringLiteral("name")).toString();
  const Placement p = placement();
  // Cleared here so that a run which draws no moustache leaves null layers behind.
  computedMustacheDark_ = QImage();
  computedMustacheLight_ = QImage();
  // Markers that give no moustache size or place draw nothing.
  if (!name.isEmpty() && !p.rect.isEmpty() && p.anchor.isFinite() && std::isfinite(p.angle)) {
    const RawImage base(image, 0.5f);
    const SampleRects r = sampleRects();
    const Tint tint = tintFor(base.getMedianHueInRect(r.skinLeft), base.getMedianHueInRect(r.skinRight),
                              base.getMedianHueInRect(r.brow, 0.01f), infosColor_);
    computedMustacheDark_ = getMustacheDarkOfSize(p.rect.size, name, QString(), tint.hueLeft, tint.hueRight);
    computedMustacheLight_ = getMustacheLightOfSize(p.rect.size, name, tint.opacity);
    // Saved and restored so the translation, rotation and blend mode end with the moustache. The
    // light layer is screened after the dark one and can only lighten it.
    canvas->save();
    canvas->translate(p.anchor.x, p.anchor.y);
    canvas->rotate(p.angle);
    canvas->setBlendMode(Canvas::BlendMode::Normal);
    canvas->drawImage(computedMustacheDark_, p.rect);
    canvas->setBlendMode(Canvas::BlendMode::Screen);
    canvas->drawImage(computedMustacheLight_, p.rect);
    canvas->restore();
  }
  return Image(canvas->image(), ImageOrientation::Up, 1.0f);
}
