/*
 * Puts the user's face onto the face in a second photo (additionalImage). doOpenGLTransformOnScene
 * builds frontFaceAnalyzer_ and warps the mesh around the eyes. doImageTransformOnImage needs that
 * analyzer and returns the picture unchanged without it. It samples both faces' skin, evens the
 * user's lighting and saturation, and resamples. It then draws the other photo, clips to a mask
 * placed on the other face's eyes and mouth, and draws the user's photo aligned eye to eye after
 * the skin tone transfer.
 */
#include "core/engine/KaplinTransformation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/engine/BundlePicture.h"
#include "core/engine/FaceSkinSampler.h"
#include "core/engine/FaceInfosDictionary.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinSampler.h"
#include "core/engine/SkinToneTransfer.h"
#include "core/engine/VectorUtils.h"
#include "platform/Canvas.h"

namespace {

// The mask picture's eyes and mouth, in its own pixels from its lower-left corner.
constexpr PointF kMaskEyeL{229.0f, 525.0f};
constexpr float kMaskEyesDistance = 175.0f;
// The mask's left eye x plus half its eye distance: 229 + 87.5 = 316.5.
constexpr PointF kMaskEyesMiddle{316.5f, 525.0f};
constexpr PointF kMaskMouth{316.0f, 360.0f};
// Skin more strongly coloured than this has its saturation capped to it.
constexpr int kSaturationLimit = 110;
// The part of the user's photo the mask can show, around the eyes and the chin, in eye
// distances: beside them, above the eyes and below the chin.
constexpr float kAreaBeside = 1.0f, kAreaAbove = 1.1f, kAreaBelow = 0.4f;

PointF midpoint(PointF a, PointF b) { return PointF((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f); }

}  // namespace

KaplinTransformation::~KaplinTransformation() = default;

SizeF KaplinTransformation::getFinalImageSize() { return ImageUtils::getImageSizeForThisScreen(); }

QVariantMap KaplinTransformation::extractHueInImage(const Image& image, PointF eyeLPos, PointF eyeRPos) {
  return SkinSampler::dictionary(SkinSampler::sample(image, eyeLPos, eyeRPos));
}

// --- Mesh pass ---------------------------------------------------------------------

std::vector<WarpPlan::Op> KaplinTransformation::meshPlan() const {
  WarpPlan plan;
  // Without the analyzer made in doOpenGLTransformOnScene the plan is empty.
  if (!frontFaceAnalyzer_) return plan.ops();
  const FaceAnalyzer& f = *frontFaceAnalyzer_;
  const float d = f.eyesDistance();
  const PointF H = f.faceDirectionH();
  // The middle of the face stays; the eyes open outwards a little.
  plan.startCircleSafeZoneAtPoint(f.pointBetweenEyes(), 0.85f * d);
  plan.setSafeZoneCurvePower(0.1f);
  plan.setCurvePower(0.5f);
  plan.stretchFromPoint(f.eyeLPos(), f.eyeLPos() + H * 0.1f, 0.8f * d);
  plan.stretchFromPoint(f.eyeRPos(), f.eyeRPos() - H * 0.1f, 0.8f * d);
  return plan.ops();
}

void KaplinTransformation::doOpenGLTransformOnScene(KelvoScene& scene) {
  // Kept for doImageTransformOnImage, which does nothing until this has run.
  frontFaceAnalyzer_ = std::make_unique<FaceAnalyzer>(FaceInfosDictionary::analyzer(frontFaceInfos_, getImageSize()));
  WarpPlan::apply(meshPlan(), scene);
}

// --- Picture pass ------------------------------------------------------------------

std::optional<KaplinTransformation::LightingMatch> KaplinTransformation::lightingMatch(RGBColor backLeft,
                                                                                     RGBColor backRight,
                                                                                     RGBColor frontLeft,
                                                                                     RGBColor frontRight) {
  const int dB = backLeft.brightness() - backRight.brightness();
  const int dF = frontLeft.brightness() - frontRight.brightness();
  // In floating point: as a quotient of integers any difference under 255 would be 0.
  const float contrast = static_cast<float>(std::abs(dB) - std::abs(dF)) / 255.0f;
  if (!(contrast < 0.0f)) return std::nullopt;
  const int l = frontLeft.brightness(), r = frontRight.brightness();
  return LightingMatch{contrast, (l + r) / 2, std::min(l, r), std::max(l, r)};
}

bool KaplinTransformation::needsSaturationLimit(RGBColor frontLeft, RGBColor frontRight) {
  const auto strength = [](RGBColor c) {
    // The largest channel less the smaller of red and the larger of green and blue: (200, 80, 60)
    // gives 200 - 80 = 120, over the limit.
    return std::max({c.red, c.green, c.blue}) - std::min<int>(c.red, std::max(c.green, c.blue));
  };
  return strength(frontLeft) > kSaturationLimit || strength(frontRight) > kSaturationLimit;
}

RectF KaplinTransformation::pastedArea(const FaceAnalyzer& face) {
  const PointF l = face.originalEyeLPos(), r = face.originalEyeRPos(), c = face.originalChinPos();
  const float d = pointDistance(l, r);
  // Eyes at (100, 200) and (200, 200) with the chin at (150, 350) give d = 100 and the rectangle
  // from (0, 90) to (300, 390).
  const float left = std::min({l.x, r.x, c.x}) - kAreaBeside * d, right = std::max({l.x, r.x, c.x}) + kAreaBeside * d;
  const float top = std::min(l.y, r.y) - kAreaAbove * d, bottom = std::max({l.y, r.y, c.y}) + kAreaBelow * d;
  return RectF(left, top, right - left, bottom - top);
}

KaplinTransformation::Alignment KaplinTransformation::alignment(const FaceAnalyzer& back, const FaceAnalyzer& front) {
  const PointF midB = midpoint(back.eyeLPos(), back.eyeRPos()), midF = midpoint(front.eyeLPos(), front.eyeRPos());
  const auto turn = [](PointF b, PointF f) { return vectorAngle(b) - vectorAngle(f); };
  Alignment a;
  a.sx = back.eyesDistance() / front.eyesDistance();
  a.sy = pointDistance(midB, back.chinPos()) / pointDistance(midF, front.chinPos());
  // The turn is the mean of three angle differences, taken along the eye line, from the eyes'
  // middle to the mouth and from it to the chin, so one off marker weighs a third.
  a.theta = (turn(back.eyeRPos() - back.eyeLPos(), front.eyeRPos() - front.eyeLPos()) +
             turn(midB - back.mouthPos(), midF - front.mouthPos()) +
             turn(midB - back.chinPos(), midF - front.chinPos())) /
            3.0f;
  return a;
}

PointF KaplinTransformation::maskMouth(const FaceAnalyzer& back, const FaceAnalyzer& front, float sy) {
  const PointF midB = midpoint(back.eyeLPos(), back.eyeRPos()), midF = midpoint(front.eyeLPos(), front.eyeRPos());
  const PointF predicted = midB + (front.mouthPos() - midF) * sy;
  // The farther of the predicted and the found mouth from the eyes' middle, so the mask reaches
  // the lower of the two.
  return pointDistance(predicted, midB) > pointDistance(back.mouthPos(), midB) ? predicted : back.mouthPos();
}

Image KaplinTransformation::createMaskImageForBaseEyeL(PointF baseEyeL, PointF baseEyeR, PointF baseMouth) {
  const SizeF F = getFinalImageSize();
  Canvas canvas(static_cast<int>(F.width), static_cast<int>(F.height), Canvas::Frame::YUp);
  canvas.setFillColor(Qt::white);
  canvas.fillRect(RectF(0.0f, 0.0f, F.width, F.height));
  const QImage mask = BundlePicture::named(QStringLiteral("mask_kaplin.png"));
  if (!mask.isNull()) {
    // The mask picture is first fitted to the canvas width. A mask 1280 wide on a 640 canvas gives
    // km 0.5, so its eyes are 87.5 apart, and base eyes 175 apart give sx 2.
    const float km = F.width / static_cast<float>(mask.width());
    const PointF across = baseEyeR - baseEyeL;
    const float sx = vectorLength(across) / (kMaskEyesDistance * km);
    const float sy = pointDistance(midpoint(baseEyeL, baseEyeR), baseMouth) /
                     pointDistance(kMaskEyesMiddle * km, kMaskMouth * km);
    // With unusable markers the mask stays plain white.
    if (std::isfinite(sx) && std::isfinite(sy) && sx > 0.0f && sy > 0.0f && baseEyeL.isFinite() &&
        std::isfinite(vectorAngle(across))) {
      canvas.translate(baseEyeL.x, baseEyeL.y);
      canvas.rotate(vectorAngle(across));
      canvas.scale(sx, sy);
      const float h = F.width * static_cast<float>(mask.height()) / static_cast<float>(mask.width());
      canvas.drawImage(mask, RectF(-kMaskEyeL.x * km, -kMaskEyeL.y * km, F.width, h));
    }
  }
  return Image(canvas.image());
}

Image KaplinTransformation::doImageTransformOnImage(const Image& image) {
  const Image& other = additionalImage();
  const SizeF F = getFinalImageSize();
  if (image.isNull() || other.isNull() || !frontFaceAnalyzer_ || !(F.width >= 1.0f && F.height >= 1.0f))
    return image;
  const FaceAnalyzer& front = *frontFaceAnalyzer_;
  const SizeF otherSize = ImageUtils::getImagePixelSize(other);
  backFaceAnalyzer_ = std::make_unique<FaceAnalyzer>(FaceInfosDictionary::analyzer(backFaceInfos_, otherSize));

  // Each face's skin over the whole face: patches beside the eyes land on brows,
  // fringes, glasses or a lit cheek on one face and on clear skin on the other.
  const auto skinOf = [](const Image& photo, const FaceAnalyzer& face) {
    return FaceSkinSampler::sample(photo, face.originalEyeLPos(), face.originalEyeRPos(), face.originalMouthPos());
  };
  const FaceSkinSampler::Colors back = skinOf(other, *backFaceAnalyzer_);
  FaceSkinSampler::Colors user = skinOf(image, front);

  // Even out the user's face before it takes the other skin.
  RawImage raw(image);
  bool changed = false;
  if (const std::optional<LightingMatch> m = lightingMatch(back.left, back.right, user.left, user.right)) {
    raw.setContrast(m->contrast, m->medianLuminosity, m->minLum, m->maxLum);
    changed = true;
  }
  if (needsSaturationLimit(user.left, user.right)) {
    raw.setSaturation(kSaturationLimit);
    changed = true;
  }
  // The transfer reads the colours of the adjusted picture, so the skin is sampled again after a
  // change.
  if (changed) user = skinOf(raw.getImage(), front);

  Canvas canvas(static_cast<int>(F.width), static_cast<int>(F.height), Canvas::Frame::YUp);
  const float k = F.width / otherSize.width;
  const float otherHeight = otherSize.height * k;
  // The frame is y-up, so this rectangle puts the other photo's top edge at the canvas top: 1000 x
  // 1500 on 640 x 960 gives k 0.64 and fills the height.
  canvas.drawImage(other.uprightBitmap(), RectF(0.0f, F.height - otherHeight, F.width, otherHeight));

  // Both faces on the canvas: the other photo drawn at the canvas width, top edge at
  // the top; the user's photo stretched over the whole canvas, its markers with it.
  *backFaceAnalyzer_ = backFaceAnalyzer_->stretched(k, k, F);
  const FaceAnalyzer& backOnCanvas = *backFaceAnalyzer_;
  const SizeF photo = getImageSize();
  const FaceAnalyzer frontOnCanvas = front.stretched(F.width / photo.width, F.height / photo.height, F);
  const Alignment a = alignment(backOnCanvas, frontOnCanvas);

  // Degenerate markers on either face give no placement: the other photo stays alone.
  const bool placed = std::isfinite(a.sx) && a.sx > 0.0f && std::isfinite(a.sy) && a.sy > 0.0f &&
                      std::isfinite(a.theta) && backOnCanvas.eyeLPos().isFinite() && frontOnCanvas.eyeLPos().isFinite();
  if (!placed) return Image(canvas.image());
  // restore undoes the clip and the transform.
  canvas.save();
  const Image mask = createMaskImageForBaseEyeL(backOnCanvas.eyeLPos(), backOnCanvas.eyeRPos(),
                                                maskMouth(backOnCanvas, frontOnCanvas, a.sy));
  canvas.clipToImageMask(mask.bitmap(), RectF(0.0f, 0.0f, F.width, F.height));
  SkinToneTransfer::apply(raw, user.left, user.right, back.left, back.right, front.eyeLPos(), front.eyeRPos(),
                          pastedArea(front));
  // The user's photo is drawn with its left eye at the origin, so this moves it onto the other
  // face's left eye, turned by theta and scaled by sx and sy.
  canvas.translate(backOnCanvas.eyeLPos().x, backOnCanvas.eyeLPos().y);
  canvas.rotate(a.theta);
  canvas.scale(a.sx, a.sy);
  canvas.drawImage(raw.getImage().bitmap(),
                   RectF(-frontOnCanvas.eyeLPos().x, -frontOnCanvas.eyeLPos().y, F.width, F.height));
  canvas.restore();
  return Image(canvas.image());
}
