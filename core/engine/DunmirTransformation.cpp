#include "core/engine/DunmirTransformation.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>
#include <utility>

#include "core/engine/BundlePicture.h"
#include "core/engine/FringeCover.h"
#include "core/engine/HatDetector.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/SkinSampler.h"
#include "core/engine/SoftOutline.h"
#include "core/engine/VectorUtils.h"
#include "platform/Canvas.h"
#include "platform/Log.h"

namespace {

// Where two lines in slope form cross; none when they are parallel, upright or
// degenerate (the arithmetic then gives no finite number).
std::optional<PointF> crossing(PointF a, PointF aDirection, PointF b, PointF bDirection) {
  const float m1 = aDirection.y / aDirection.x, c1 = a.y - a.x * m1;
  const float m2 = bDirection.y / bDirection.x, c2 = b.y - b.x * m2;
  const float x = (c2 - c1) / (m1 - m2);
  const PointF p(x, c1 + m1 * x);
  if (!p.isFinite()) return std::nullopt;
  return p;
}

// The gap from an eye to its ear along the ear line, knowing the eye's height above it.
float sideGap(PointF eye, PointF ear, float height) {
  const double d = pointDistance(eye, ear);
  const double gap = std::sqrt(d * d - static_cast<double>(height) * height);
  return std::isnan(gap) ? std::abs(eye.x - ear.x) : static_cast<float>(gap);
}

// The width over which the dome's outline fades out, in ear distances, and the share of
// the scalp picture's height, from the eye line up, where the picture's own fade into
// the temples is left as it is.
constexpr double kOutlineFade = 0.08;
constexpr double kFadeFreeBottom = 0.3;

RectF centredRect(PointF c, float w, float h) { return RectF(c.x - w / 2, c.y - h / 2, w, h); }

// The per-channel median of the pixels of a rectangle that look like `skin` (at least
// half), when a quarter of its pixels or more do.
std::optional<RGBColor> skinMedianIn(const RawImage& raw, RectF rect, RGBColor skin) {
  constexpr double kLikeSkin = 0.5;
  constexpr double kEnoughSkin = 0.25;
  const RectF r = raw.convertRect(rect);
  const int x0 = static_cast<int>(r.x()), y0 = static_cast<int>(r.y());
  const int x1 = x0 + static_cast<int>(r.width()), y1 = y0 + static_cast<int>(r.height());
  std::array<std::array<int, 256>, 3> bins{};
  int counted = 0, skinLike = 0;
  const uint8_t* data = raw.m_imageData();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* px = data + 4 * (static_cast<size_t>(y) * raw.m_width() + x);
      if (px[0] == 0) continue;
      ++counted;
      const auto straight = [px](int c) { return static_cast<uint8_t>(std::min(255, 255 * px[c] / px[0])); };
      const RGBColor c{straight(1), straight(2), straight(3)};
      if (SkinLikeness::likeness(c, skin) < kLikeSkin) continue;
      ++skinLike;
      ++bins[0][c.red], ++bins[1][c.green], ++bins[2][c.blue];
    }
  if (skinLike == 0 || skinLike < kEnoughSkin * counted) return std::nullopt;
  const auto median = [skinLike](const std::array<int, 256>& bin) {
    int seen = 0;
    for (int v = 0; v < 256; ++v)
      if ((seen += bin[v]) > skinLike / 2) return static_cast<uint8_t>(v);
    return static_cast<uint8_t>(255);
  };
  return RGBColor{median(bins[0]), median(bins[1]), median(bins[2])};
}

// What softening the outline of a scalp picture over `fade` of its pixels adds to it
// (SoftOutline), premultiplied, in the picture grown by `pad` on its left, right and
// top: the fade beyond the edge, in the picture's own colours. Kept for the runs that
// follow: it depends on nothing else, and faces of about one size share it.
QImage scalpFade(const QString& name, const QImage& scalp, int pad, int fade) {
  static std::mutex lock;
  static std::map<std::tuple<QString, int, int>, QImage> kept;
  const auto key = std::make_tuple(name, pad, fade);
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = kept.find(key);
    if (found != kept.end()) return found->second;
  }
  QImage added = SoftOutline::widened(scalp, pad, fade, static_cast<int>(kFadeFreeBottom * scalp.height()));
  const QImage own = scalp.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < own.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(own.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(added.scanLine(y + pad)) + pad;
    for (int x = 0; x < own.width(); ++x)
      out[x] = qRgba(qRed(out[x]) - qRed(in[x]), qGreen(out[x]) - qGreen(in[x]), qBlue(out[x]) - qBlue(in[x]),
                     qAlpha(out[x]) - qAlpha(in[x]));
  }
  const std::lock_guard<std::mutex> hold(lock);
  if (kept.size() >= 16) kept.clear();
  kept.emplace(key, added);
  return added;
}

// The scalp as it is drawn: the recoloured picture with the fade around it, the fade
// recoloured column by column as the picture is (each channel by the skin's colour over
// the picture's own there), and the mask drawn into `maskRect` (the frame of
// `pictureRect`, y up) laid on both: its grey, read between its pixels, hides the face;
// beside and above the mask, where the fade reaches past it, nothing is hidden, and
// below it everything is.
struct ScalpLayers {
  QImage recoloured;  // the picture recoloured, premultiplied
  QImage fade;        // scalpFade(), the picture's size plus the room
  int pad = 0;
  RGBColor skinLeft, skinRight, ownLeft, ownRight;
};

QImage maskedScalp(const ScalpLayers& s, RectF pictureRect, const QImage& mask, RectF maskRect) {
  QImage out = s.fade.copy();
  const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
  const int mw = grey.width(), mh = grey.height(), w = out.width(), pw = s.recoloured.width(), ph = s.recoloured.height();
  const double unitX = pictureRect.width() / w, unitY = pictureRect.height() / out.height();
  const double maskUnitX = maskRect.width() / mw, maskUnitY = maskRect.height() / mh;
  const double pictureTop = pictureRect.y() + pictureRect.height(), maskTop = maskRect.y() + maskRect.height();
  // Per column: where it falls on the mask (its left pixel, -1 beside the mask, and the
  // right one's weight of 256), and the fade's recolouring (of 256 per channel).
  struct Column {
    int mask, weight;
    int scale[3];
  };
  std::vector<Column> columns(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    Column& c = columns[static_cast<size_t>(x)];
    const double mx = (pictureRect.x() + (x + 0.5) * unitX - maskRect.x()) / maskUnitX - 0.5;
    const int x0 = std::clamp(static_cast<int>(std::floor(mx)), 0, mw - 1);
    c.mask = mx < -0.5 || mx > mw - 0.5 ? -1 : x0;
    c.weight = x0 + 1 < mw ? static_cast<int>(std::clamp(mx - x0, 0.0, 1.0) * 256.0) : 0;
    const double t = std::clamp(static_cast<double>(x - s.pad) / pw, 0.0, 1.0);
    const int skin[3] = {s.skinLeft.red, s.skinLeft.green, s.skinLeft.blue};
    const int skinR[3] = {s.skinRight.red, s.skinRight.green, s.skinRight.blue};
    const int own[3] = {s.ownLeft.red, s.ownLeft.green, s.ownLeft.blue};
    const int ownR[3] = {s.ownRight.red, s.ownRight.green, s.ownRight.blue};
    for (int k = 0; k < 3; ++k) {
      const double target = skin[k] + t * (skinR[k] - skin[k]), reference = own[k] + t * (ownR[k] - own[k]);
      c.scale[k] = reference > 0.0 ? static_cast<int>(std::min(4.0, target / reference) * 256.0) : 0;
    }
  }
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const int py = y - s.pad;
    const QRgb* picture = py >= 0 && py < ph ? reinterpret_cast<const QRgb*>(s.recoloured.constScanLine(py)) : nullptr;
    const double my = (maskTop - (pictureTop - (y + 0.5) * unitY)) / maskUnitY - 0.5;
    const bool below = my > mh - 0.5, above = my < -0.5;
    const int y0 = std::clamp(static_cast<int>(std::floor(my)), 0, mh - 1), y1 = std::min(y0 + 1, mh - 1);
    const int ty = static_cast<int>(std::clamp(my - y0, 0.0, 1.0) * 256.0);
    const uchar* upper = grey.constScanLine(y0);
    const uchar* lower = grey.constScanLine(y1);
    for (int x = 0; x < w; ++x) {
      if (below) {
        row[x] = 0u;
        continue;
      }
      const Column& c = columns[static_cast<size_t>(x)];
      const QRgb f = row[x];
      const int px = x - s.pad;
      const QRgb own = picture && px >= 0 && px < pw ? picture[px] : 0u;
      const int a = std::min(255, qAlpha(own) + qAlpha(f));
      if (a == 0) continue;
      int channel[3] = {qRed(own) + std::min(qAlpha(f), (qRed(f) * c.scale[0]) >> 8),
                        qGreen(own) + std::min(qAlpha(f), (qGreen(f) * c.scale[1]) >> 8),
                        qBlue(own) + std::min(qAlpha(f), (qBlue(f) * c.scale[2]) >> 8)};
      int k = 255;
      if (!above && c.mask >= 0) {
        const int x1 = std::min(c.mask + 1, mw - 1);
        const int top = upper[c.mask] * (256 - c.weight) + upper[x1] * c.weight;
        const int bottom = lower[c.mask] * (256 - c.weight) + lower[x1] * c.weight;
        k = (top * (256 - ty) + bottom * ty + (1 << 15)) >> 16;
      }
      row[x] = qRgba(std::min(a, channel[0]) * k / 255, std::min(a, channel[1]) * k / 255,
                     std::min(a, channel[2]) * k / 255, a * k / 255);
    }
  }
  return out;
}

}  // namespace

DunmirTransformation::Geometry DunmirTransformation::geometryFor(const FaceAnalyzer& face) {
  Geometry g;
  const PointF EL = face.eyeLPos(), ER = face.eyeRPos(), QL = face.earLPos(), QR = face.earRPos();
  const float e = face.earsDistance();
  const PointF b = face.betweenEyes(), ears = QR - QL;
  const PointF n = vectorNormalize(PointF(-b.y, b.x));

  g.origin = crossing(EL, ER - EL, QL, PointF(-ears.y, ears.x)).value_or(PointF(QL.x, EL.y));
  g.cross = crossing(QL, ears, EL, PointF(-b.y, b.x)).value_or(PointF(EL.x, QL.y));
  const PointF P = EL - n * (0.18f * e);
  g.r = pointDistance(P, g.cross) / e;
  g.low = g.cross.y < P.y;

  float W, H0;
  if (g.low && g.r > 0.11f) {
    W = 1.08f * e, H0 = 0.85f * e;
  } else if (g.low && g.r > 0.08f) {
    W = 1.09f * e, H0 = 0.76f * e;
  } else if (!g.low && g.r > 0.2f) {
    W = 1.15f * e, H0 = 0.75f * e;
  } else {
    W = 1.1f * e, H0 = 0.75f * e;
  }
  g.height = g.low ? H0 * (1.0f - std::pow(g.r, 0.9f)) : H0 * (1.0f + std::pow(g.r, 1.5f));

  const float D = pointDistance(g.cross, EL);
  g.gapLeft = sideGap(EL, QL, D);
  g.gapRight = sideGap(ER, QR, D);
  g.rhoRight = g.gapRight / g.gapLeft;
  g.rhoLeft = g.gapLeft / g.gapRight;
  // The scalp moves towards the side where the face turns away: the far ear is marked
  // on the face's outline, well inside the skull's, so the ears' middle lies off the
  // skull's towards the near side. A tenth of e for each part the gap ratio falls
  // short of 1 brings the scalp back over the skull.
  constexpr float kShift = 0.1f;
  if (g.rhoRight < 1.0f) g.xOffset = (1.0f - g.rhoRight) * kShift * e;
  else if (g.rhoLeft < 1.0f) g.xOffset = -(1.0f - g.rhoLeft) * kShift * e;
  g.width = W + std::abs(g.xOffset);
  g.valid = e > 0.0f && n.isFinite() && g.origin.isFinite() && g.cross.isFinite() && std::isfinite(g.width) &&
            std::isfinite(g.height) && std::isfinite(g.xOffset) && g.width > 0.0f && g.height > 0.0f;
  return g;
}

void DunmirTransformation::analyzeFace() {
  faceAnalyzer_ = analyzedFace();
  betweenEyes_ = faceAnalyzer_->betweenEyes();
  geometry_ = geometryFor(*faceAnalyzer_);
}

std::vector<WarpPlan::Op> DunmirTransformation::meshPlan() const {
  WarpPlan plan;
  if (!faceAnalyzer_ || !geometry_.valid) return plan.ops();
  const FaceAnalyzer& f = *faceAnalyzer_;
  const Geometry& g = geometry_;
  const float e = f.earsDistance();
  const PointF n = vectorNormalize(PointF(-betweenEyes_.y, betweenEyes_.x));
  const PointF eyes = (f.eyeLPos() + f.eyeRPos()) * 0.5f, ears = (f.earLPos() + f.earRPos()) * 0.5f;
  const float D = pointDistance(g.cross, f.eyeLPos());

  // The face keeps still while the space above the head comes down.
  plan.startCircleSafeZoneAtPoint(eyes + n * (0.07f * (1.0f - g.r) * e), 0.55f * e);
  plan.setNumSteps(5);
  plan.setCurvePower(1.3f);
  plan.setSafeZoneCurvePower(2.0f);
  plan.setGridCurveType(1);
  plan.setGridStretchType(3);
  const PointF top = ears + n * (D + 1.5f * e);
  plan.stretchFromPoint(top, top - n * (1.05f * e), 0.72f * e);

  // On a turned head, the side with the smaller gap is drawn in.
  std::optional<std::pair<PointF, float>> side;
  if (g.rhoRight < 0.8f) side = std::make_pair(f.earLPos(), 1.0f - g.rhoRight);
  else if (g.rhoLeft < 0.8f) side = std::make_pair(f.earRPos(), 1.0f - g.rhoLeft);
  if (side) {
    const auto [ear, k] = *side;
    const PointF A = ear + n * (0.7f * e);
    const PointF w = vectorNormalize(A - eyes);
    const PointF F = A + w * (0.2f * k * e);
    plan.stretchFromPoint(F, F - w * (0.168f * k * e), 0.3f * e);
  }
  return plan.ops();
}

bool DunmirTransformation::hatCoversHead(const Image& photo) {
  if (!faceAnalyzer_ || photo.isNull()) return false;
  const FaceAnalyzer& f = *faceAnalyzer_;
  return HatDetector::coversHead(photo, f.originalEyeLPos(), f.originalEyeRPos(), f.originalEyebrowLPos(),
                                 f.originalEyebrowRPos(), f.earsDistance());
}

void DunmirTransformation::doOpenGLTransformOnScene(KelvoScene& scene) {
  analyzeFace();
  // Under a hat the head keeps its shape: the top would be pulled down over the hat.
  const Image photo = getOriginalImage().isNull() ? choices().originalImage : getOriginalImage();
  if (hatCoversHead(photo)) return;
  WarpPlan::apply(meshPlan(), scene);
}

DunmirTransformation::SkinRects DunmirTransformation::skinRects() const {
  SkinRects r;
  if (!faceAnalyzer_) return r;
  const FaceAnalyzer& f = *faceAnalyzer_;
  // Marker frame: picture pixels, y down.
  const PointF EL = f.originalEyeLPos(), ER = f.originalEyeRPos();
  const PointF ears = f.originalEarRPos() - f.originalEarLPos();
  const float e = f.earsDistance();
  const PointF down = vectorNormalize(PointF(-ears.y, ears.x));
  const PointF across = vectorNormalize(ER - EL);
  const float hL = pointDistance(EL, f.originalEyebrowLPos()), hR = pointDistance(ER, f.originalEyebrowRPos());
  const float w = 0.3f * e, h = 0.12f * e;
  r.foreheadLeft = centredRect(EL - down * (hL + 0.1f * e), w, h);
  r.foreheadRight = centredRect(ER - down * (hR + 0.1f * e), w, h);
  r.cheekLeft = centredRect(EL + down * (0.15f * e) - across * (0.05f * e), w, h);
  r.cheekRight = centredRect(ER + down * (0.15f * e) + across * (0.05f * e), w, h);
  return r;
}

void DunmirTransformation::extractHueInImage(const Image& image) {
  const RawImage raw(image);
  const SkinRects r = skinRects();
  const int foreheadL = raw.getAverageLuminosityInRect(r.foreheadLeft);
  const int foreheadR = raw.getAverageLuminosityInRect(r.foreheadRight);
  const int cheekL = raw.getAverageLuminosityInRect(r.cheekLeft);
  const int cheekR = raw.getAverageLuminosityInRect(r.cheekRight);
  // A forehead much darker than the cheeks is under hair or in shadow: the cheeks then
  // give the skin colour.
  const bool useCheeks = SkinSampler::foreheadHidden(cheekL - foreheadL, cheekR - foreheadR);
  int left, right;
  // Colours are medians, of the forehead's skin alone: a brow's hairs, a fringe or a
  // shine reaching into a rectangle would pull a mean towards dark or cream, and the
  // scalp with it. A forehead with too little skin to see gives the cheek's colour.
  const RGBColor skinL = raw.getMedianHueInRect(r.cheekLeft), skinR = raw.getMedianHueInRect(r.cheekRight);
  if (useCheeks) {
    rgbLeft_ = skinL;
    rgbRight_ = skinR;
    left = cheekL, right = cheekR;
  } else {
    rgbLeft_ = skinMedianIn(raw, r.foreheadLeft, skinL).value_or(skinL);
    rgbRight_ = skinMedianIn(raw, r.foreheadRight, skinR).value_or(skinR);
    left = foreheadL, right = foreheadR;
  }
  // A strong side light can blow one side out to white: it takes the other's colour.
  SkinSampler::recolourBlownSide(rgbLeft_, rgbRight_);
  luminosity_ = (cheekL + cheekR) / 2;
  isShadowRight_ = left >= right;
}

QString DunmirTransformation::scalpPictureFor(int luminosity) {
  if (luminosity > 200) return QStringLiteral("bald_5");
  if (luminosity > 190) return QStringLiteral("bald_4");
  if (luminosity > 160) return QStringLiteral("bald_3");
  if (luminosity > 130) return QStringLiteral("bald_2");
  return QStringLiteral("bald_1");
}

std::pair<RGBColor, RGBColor> DunmirTransformation::scalpReferenceFor(const QString& picture) {
  if (picture == QLatin1String("bald_5")) return {{205, 160, 140}, {216, 175, 157}};
  if (picture == QLatin1String("bald_4")) return {{202, 153, 130}, {214, 168, 148}};
  if (picture == QLatin1String("bald_3")) return {{195, 144, 120}, {210, 159, 139}};
  if (picture == QLatin1String("bald_2")) return {{187, 128, 103}, {203, 147, 124}};
  return {{176, 111, 83}, {194, 130, 104}};
}

DunmirTransformation::Placement DunmirTransformation::scalpPlacement(float maskAspect) const {
  Placement p;
  if (!faceAnalyzer_) return p;
  const FaceAnalyzer& f = *faceAnalyzer_;
  const float e = f.earsDistance(), W = geometry_.width;
  const float x0 = (e - W) / 2.0f + geometry_.xOffset;
  p.origin = geometry_.origin;
  p.angle = vectorAngle(betweenEyes_);
  p.mirrored = isShadowRight_;
  const float x = p.mirrored ? -x0 : x0;
  // The picture stands on the eye line; the mask starts a little below the brows.
  p.pictureRect = RectF(x, 0.0f, W, geometry_.height);
  p.maskRect = RectF(x, pointDistance(f.eyeLPos(), f.eyebrowLPos()) - 0.2f * e, W, W * maskAspect);
  return p;
}

float DunmirTransformation::topSpace() const {
  if (!faceAnalyzer_ || !geometry_.valid) return 0.0f;
  const PointF n = vectorNormalize(PointF(-betweenEyes_.y, betweenEyes_.x));
  const PointF along = vectorNormalize(betweenEyes_);
  const float top = geometry_.origin.y + (geometry_.width / 2.0f) * along.y + geometry_.height * n.y;
  const float space = getImageSize().height - top;
  return std::isfinite(space) ? space : 0.0f;
}

bool DunmirTransformation::drawScalp(Canvas& canvas) const {
  if (!faceAnalyzer_ || !geometry_.valid) return false;
  const QString name = scalpPictureFor(luminosity_);
  const QImage scalp = BundlePicture::named(name + QStringLiteral(".png"));
  // Without its mask the scalp would cover the face: then it is left out.
  const QImage mask = BundlePicture::named(QStringLiteral("mask.png"));
  if (mask.isNull()) Log::write(QStringLiteral("DunmirTransformation: no mask.png, the scalp is left out"));
  if (scalp.isNull() || mask.isNull()) return false;
  const Placement p = scalpPlacement(static_cast<float>(mask.height()) / static_cast<float>(mask.width()));

  // The dome's outline fades out over a width that follows the face, beyond the edge
  // the picture draws, so the backdrop and hair around it are met softly and nothing
  // inside the dome lets them through again. The picture grows to make room for the
  // fade; the mask, which only keeps the face, is laid on it before it is drawn.
  const float unitX = p.pictureRect.width() / scalp.width(), unitY = p.pictureRect.height() / scalp.height();
  const int fade = static_cast<int>(std::lround(kOutlineFade * faceAnalyzer_->earsDistance() / unitX));
  const int pad = static_cast<int>(std::ceil(2.2 * fade));
  RawImage recoloured{Image(scalp)};
  const auto [referenceLeft, referenceRight] = scalpReferenceFor(name);
  recoloured.setUseHardEncodedAverage(true);
  recoloured.setAverageLeft(referenceLeft);
  recoloured.setAverageRight(referenceRight);
  recoloured.setHueLeft(rgbLeft_, rgbRight_);
  ScalpLayers layers;
  layers.recoloured = recoloured.getImage().bitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  layers.fade = scalpFade(name, scalp, pad, fade);
  layers.pad = pad;
  layers.skinLeft = rgbLeft_, layers.skinRight = rgbRight_, layers.ownLeft = referenceLeft, layers.ownRight = referenceRight;
  if (layers.recoloured.isNull() || layers.fade.isNull()) return false;
  const RectF pictureRect(p.pictureRect.x() - pad * unitX, p.pictureRect.y(), p.pictureRect.width() + 2 * pad * unitX,
                          p.pictureRect.height() + pad * unitY);
  const QImage masked = maskedScalp(layers, pictureRect, mask, p.maskRect);
  canvas.save();
  canvas.translate(p.origin.x, p.origin.y);
  canvas.rotate(p.angle);
  canvas.setBlendMode(Canvas::BlendMode::Normal);
  if (p.mirrored) canvas.concat(QTransform(-1, 0, 0, 1, p.pictureRect.width(), 0));
  canvas.drawImage(masked, pictureRect);
  canvas.restore();
  return true;
}

QImage DunmirTransformation::scalpLayer() const {
  const SizeF S = getImageSize();
  if (!(S.width >= 1.0f && S.height >= 1.0f)) return QImage();
  Canvas layer(static_cast<int>(S.width), static_cast<int>(S.height), Canvas::Frame::YUp);
  return drawScalp(layer) ? layer.image() : QImage();
}

Image DunmirTransformation::doImageTransformOnImage(const Image& image) {
  baldTopSpace_ = 0.0f;
  const SizeF S = getImageSize();
  if (image.isNull() || !faceAnalyzer_ || !(S.width >= 1.0f && S.height >= 1.0f)) return image;
  extractHueInImage(image);
  Canvas canvas(static_cast<int>(S.width), static_cast<int>(S.height), Canvas::Frame::YUp);
  // A hat over the head stays a hat: a dome painted over it, its brim showing on
  // either side, would be no bald head. The host tells the person why.
  const bool hat = geometry_.valid && hatCoversHead(image);
  if (!geometry_.valid || hat) {
    canvas.drawImage(image.uprightBitmap(), RectF(0, 0, S.width, S.height));
    if (hat) setNotice(QString::fromLatin1(kHatNotice));
    return Image(canvas.image(), ImageOrientation::Up, 1.0f);
  }
  // Hair hanging over the forehead goes with the rest: the scalp joins the forehead
  // above where a fringe ends.
  QImage picture = image.uprightBitmap();
  const FaceAnalyzer& f = *faceAnalyzer_;
  FringeCover::cover(picture, f.originalEyeLPos(), f.originalEyeRPos(), f.originalEyebrowLPos(), f.originalEyebrowRPos(),
                     f.earsDistance(), rgbLeft_, rgbRight_);
  canvas.drawImage(picture, RectF(0, 0, S.width, S.height));
  if (isShadowRight_) std::swap(rgbLeft_, rgbRight_);
  drawScalp(canvas);
  baldTopSpace_ = topSpace();
  return Image(canvas.image(), ImageOrientation::Up, 1.0f);
}
