#include "core/engine/SelvikTransformation.h"

#include <algorithm>
#include <cmath>

#include "core/engine/BundlePicture.h"
#include "core/engine/HairExtractor.h"
#include "core/engine/HatDetector.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/KelvoHairTransformation.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/SkinSampler.h"
#include "core/engine/VectorUtils.h"
#include "platform/Canvas.h"

namespace {

// The wrinkle pictures are drawn for skin of this median brightness.
constexpr int kPictureSkinBrightness = 190;
// Strength of the skin's colour in the recoloured pictures.
constexpr float kSkinColorStrength = 0.6f;
constexpr float kWrinkleOpacity = 0.8f;
constexpr float kFinalDesaturation = 0.6f;

// The mean lightness of the left and right halves of each picture as delivered,
// measured with RawImage::getAverageLuminosityInRect; a test measures them again.
struct PictureLightness {
  const char* name;
  int left, right;
};
constexpr PictureLightness kLightness[] = {
    {"texture_1_dark.png", 253, 253},    {"texture_fat.png", 253, 253},        {"left_eye_1_dark.png", 246, 243},
    {"right_eye_1_dark.png", 242, 247},  {"forehead_1_dark.png", 248, 248},    {"brow_furrow_1_dark.png", 250, 251},
    {"left_cheek_1_dark.png", 250, 244}, {"right_cheek_1_dark.png", 244, 250}, {"mouth_1_dark.png", 253, 253},
};

PictureLightness lightnessOf(const char* name) {
  for (const PictureLightness& p : kLightness)
    if (QLatin1String(p.name) == QLatin1String(name)) return p;
  return {name, 0, 0};
}

int clampToByte(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<int>(v);
}

}  // namespace

// --- Mesh pass -------------------------------------------------------------------

void SelvikTransformation::analyzeFace() {
  const float H = getImageSize().height;
  const auto flipped = [H](PointF p) { return PointF(p.x, H - p.y); };
  eyeLPos_ = flipped(choices().eyeLPos);
  eyeRPos_ = flipped(choices().eyeRPos);
  mouthPos_ = flipped(choices().mouthPos);
  chinPos_ = flipped(choices().chinPos);
  betweenEyes_ = eyeRPos_ - eyeLPos_;
  eyesDistance_ = vectorLength(betweenEyes_);
  eyesAngle_ = vectorAngle(betweenEyes_);
  pointBetweenEyes_ = (eyeLPos_ + eyeRPos_) * 0.5f;
  faceDirectionV_ = mouthPos_ - pointBetweenEyes_;
  mouthDistance_ = pointDistance(pointBetweenEyes_, mouthPos_);
  chinMouthDistance_ = pointDistance(mouthPos_, chinPos_);
}

std::vector<WarpPlan::Op> SelvikTransformation::meshPlan() const {
  WarpPlan plan;
  const PointF EL = eyeLPos_, ER = eyeRPos_, M = mouthPos_, C = chinPos_;
  const PointF b = betweenEyes_, V = faceDirectionV_;
  const PointF uV = vectorNormalize(V), ub = vectorNormalize(b);
  const float d = eyesDistance_, md = mouthDistance_, cd = chinMouthDistance_;
  // Positive multiples of V point down the face, of b towards the right eye.
  const float lambda = hasOption(2) ? 0.95f : 0.8f;
  const bool eyeBags = !useOption();

  plan.setCurvePower(0.7f);
  plan.setNumSteps(3);
  const PointF leftJowl = C - b * lambda - uV * (0.8f * cd);
  plan.stretchFromPoint(leftJowl, leftJowl + uV * (0.2f * cd) - b * 0.05f, 0.38f * md);

  plan.setNumSteps(2);
  plan.startCircleSafeZoneAtPoint(EL, 0.4f * d);
  if (eyeBags) {
    const PointF G = EL + V * 0.6f - b * 0.25f;
    plan.stretchFromPoint(G, G - b * 0.06f + V * 0.09f, 0.5f * md);
  }
  plan.stopCircleSafeZone();
  plan.setNumSteps(3);
  const PointF rightJowl = C + b * lambda - uV * (0.8f * cd);
  plan.stretchFromPoint(rightJowl, rightJowl + uV * (0.2f * cd) + b * 0.05f, 0.38f * md);

  plan.setNumSteps(2);
  plan.startCircleSafeZoneAtPoint(ER, 0.4f * d);
  if (eyeBags) {
    const PointF G = ER + V * 0.6f + b * 0.25f;
    plan.stretchFromPoint(G, G + b * 0.06f + V * 0.09f, 0.5f * md);
  }
  plan.stopCircleSafeZone();
  plan.setNumSteps(1);
  plan.setCurvePower(1.0f);

  // Mouth lines: ten points from 0.5 d left of the mouth to 0.25 d right of it; above
  // each the skin moves down, below it up.
  for (int i = 0; i < 10; ++i) {
    const PointF Bi = M - ub * (0.5f * d) + ub * (static_cast<float>(i) * (d / 12.0f));
    plan.stretchFromPoint(Bi - V * 0.2f, Bi - V * 0.175f, 0.15f * md);
    plan.stretchFromPoint(Bi + V * 0.2f, Bi + V * 0.16f, 0.15f * md);
  }
  plan.setNumSteps(1);
  plan.setCurvePower(1.0f);

  // Crow's feet.
  const PointF KL = EL - b * 0.3f - V * 0.1f;
  plan.stretchFromPoint(KL, KL + V * 0.04f, 0.24f * md);
  const PointF KR = ER + b * 0.3f - V * 0.1f;
  plan.stretchFromPoint(KR, KR + V * 0.04f, 0.24f * md);

  // Temples.
  const float templeRadius = static_cast<float>(md * 0.3);
  const float tau = 0.06f;
  const PointF TL = EL - V * 0.3f - b * 0.42f;
  plan.stretchFromPoint(TL, TL + V * tau, templeRadius);
  const PointF TR = ER - V * 0.3f + b * 0.42f;
  plan.stretchFromPoint(TR, TR + V * tau, templeRadius);
  return plan.ops();
}

void SelvikTransformation::doOpenGLTransformOnScene(KelvoScene& scene) {
  analyzeFace();
  WarpPlan::apply(meshPlan(), scene);
}

// --- Skin samples ------------------------------------------------------------------

void SelvikTransformation::extractHueInImage(const Image& image) {
  const PointF L = choices().eyeLPos, R = choices().eyeRPos;
  const PointF n = vectorNormalize(PointF(-(R.y - L.y), R.x - L.x));
  // The model's eye direction, whose y axis points up, is used as it is.
  const PointF e = vectorNormalize(betweenEyes_);
  const float d = eyesDistance_;
  const RawImage B(image, HairExtractor::reducedScale());
  const auto around = [d](PointF c) { return RectF(c.x - 0.3f * d, c.y - 0.12f * d, 0.6f * d, 0.24f * d); };
  hueFrameLeft_ = around(L - n * (0.5f * d));
  hueFrameRight_ = around(R - n * (0.5f * d));
  hueFrameLeftDown_ = around(L + n * (0.4f * d) - e * (0.05f * d));
  hueFrameRightDown_ = around(R + n * (0.4f * d) + e * (0.05f * d));

  rgbLeft_ = B.getMedianHueInRect(hueFrameLeft_);
  rgbRight_ = B.getMedianHueInRect(hueFrameRight_);
  const RGBColor kL = B.getMedianHueInRect(hueFrameLeftDown_);
  const RGBColor kR = B.getMedianHueInRect(hueFrameRightDown_);
  leftLuminosity_ = B.getMedianLuminosityInRect(hueFrameLeft_);
  rightLuminosity_ = B.getMedianLuminosityInRect(hueFrameRight_);
  const int gL = B.getMedianLuminosityInRect(hueFrameLeftDown_);
  const int gR = B.getMedianLuminosityInRect(hueFrameRightDown_);

  if (SkinSampler::foreheadHidden(gL - leftLuminosity_, gR - rightLuminosity_)) {
    // Hair over the forehead: only the cheeks tell the skin.
    rgbLeft_ = kL;
    rgbRight_ = kR;
    leftLuminosity_ = gL;
    rightLuminosity_ = gR;
    foreheadHair_ = true;
    return;
  }
  rgbLeft_ = RGBColor::midway(rgbLeft_, kL);
  rgbRight_ = RGBColor::midway(rgbRight_, kR);
  leftLuminosity_ = (leftLuminosity_ + gL) / 2;
  rightLuminosity_ = (rightLuminosity_ + gR) / 2;
}

// --- Picture pass ----------------------------------------------------------------

std::vector<SelvikTransformation::Wrinkle> SelvikTransformation::wrinkles() const {
  const bool fat = hasOption(2);
  const auto row = [](const char* name, PointF point, float scale, SizeF anchor, int side) {
    const PictureLightness l = lightnessOf(name);
    return Wrinkle{QString::fromLatin1(name), point, scale, anchor, side, l.left, l.right};
  };
  const PointF P = pointBetweenEyes_, M = mouthPos_;
  return {
      row(fat ? "texture_fat.png" : "texture_1_dark.png", P, 2.5f, SizeF(0.5f, 0.52f), 2),
      row("left_eye_1_dark.png", eyeLPos_, 0.93f, SizeF(fat ? 0.65f : 0.57f, 0.95f), 0),
      row("right_eye_1_dark.png", eyeRPos_, 0.93f, SizeF(fat ? 0.34f : 0.42f, 0.91f), 1),
      row("forehead_1_dark.png", P, 1.85f, SizeF(0.52f, -0.32f), 2),
      row("brow_furrow_1_dark.png", P, 0.28f, SizeF(0.55f, -0.35f), 2),
      row("left_cheek_1_dark.png", M, fat ? 0.85f : 0.68f, fat ? SizeF(1.2f, 0.47f) : SizeF(1.21f, 0.31f), 0),
      row("right_cheek_1_dark.png", M, fat ? 0.85f : 0.66f, fat ? SizeF(-0.2f, 0.47f) : SizeF(-0.23f, 0.28f), 1),
      row("mouth_1_dark.png", M, 1.35f, SizeF(0.51f, 0.43f), 2),
  };
}

RectF SelvikTransformation::wrinkleRect(QSize pictureSize, float withScale, SizeF anchorPoint) const {
  const float w = static_cast<float>(pictureSize.width()), h = static_cast<float>(pictureSize.height());
  const float width = withScale * eyesDistance_;
  const float height = (mouthDistance_ / eyesDistance_) * (h / w) * width;
  return RectF(-anchorPoint.width * width, -anchorPoint.height * height, width, height);
}

void SelvikTransformation::drawImage(const QImage& picture, float withScale, SizeF anchorPoint,
                                     Canvas& inContext) const {
  if (picture.isNull()) return;
  // Degenerate markers give a rectangle without area or of no number: nothing to draw.
  const RectF rect = wrinkleRect(picture.size(), withScale, anchorPoint);
  if (rect.isEmpty()) return;
  inContext.drawImage(picture, rect);
}

void SelvikTransformation::drawImageWithLuminosity(const QImage& picture, float withScale, SizeF anchorPoint,
                                                   Canvas& inContext, bool darkenOnly, bool lightenOnly, int side,
                                                   int luminosityLeft, int luminosityRight) const {
  if (picture.isNull()) return;
  RawImage X(Image(picture), 1.0f);
  int tL = luminosityLeft + leftLuminosity_ - kPictureSkinBrightness;
  int tR = luminosityRight + rightLuminosity_ - kPictureSkinBrightness;
  if (lightenOnly) {
    tL = std::max(tL, luminosityLeft);
    tR = std::max(tR, luminosityRight);
  }
  if (darkenOnly) {
    tL = std::min(tL, luminosityLeft);
    tR = std::min(tR, luminosityRight);
  }
  RGBColor first = rgbLeft_, second = rgbRight_;
  int firstTarget = tL, secondTarget = tR;
  if (side == 0) {
    second = rgbLeft_;
    secondTarget = tL;
  } else if (side == 1) {
    first = rgbRight_;
    firstTarget = tR;
  }
  X.setUseHardEncodedAverage(true);
  X.setAverageLuminosityLeft(luminosityLeft);
  X.setAverageLuminosityRight(luminosityRight);
  X.setHueWithLuminosityLeft(first, second, kSkinColorStrength, firstTarget, secondTarget);
  drawImage(X.getImage().bitmap(), withScale, anchorPoint, inContext);
}

void SelvikTransformation::desaturateContext(QImage& context, float value) {
  if (context.isNull()) return;
  if (context.format() != QImage::Format_ARGB32_Premultiplied)
    context = context.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < context.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(context.scanLine(y));
    for (int x = 0; x < context.width(); ++x) {
      const QRgb p = line[x];
      const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
      const int mean = (c[0] + c[1] + c[2]) / 3;
      int out[3];
      for (int k = 0; k < 3; ++k)
        out[k] = clampToByte(static_cast<float>(c[k]) - value * static_cast<float>(c[k] - mean));
      line[x] = qRgba(out[0], out[1], out[2], qAlpha(p));
    }
  }
}

Image SelvikTransformation::whitenHair(const Image& image) const {
  // A light cloth over the head (a beige cap) is of hair's hue and its weave swings
  // like strands, so the rays would take it for hair: under it, as under a dark hat,
  // the hair keeps its colour. The brows and ears are where the markers put them, or
  // where they sit on a face with these eyes (the ageing asks for neither).
  const ChoicesSnapshot& c = choices();
  const PointF eyes = c.eyeRPos - c.eyeLPos;
  const float d = vectorLength(eyes);
  const PointF u = vectorNormalize(eyes), n(-u.y, u.x);  // n: towards the mouth, y down
  const bool placed = !c.eyebrowLPos.isZero() && !c.eyebrowRPos.isZero() && !c.earLPos.isZero() && !c.earRPos.isZero();
  const PointF browL = placed ? c.eyebrowLPos : c.eyeLPos - n * (0.2f * d);
  const PointF browR = placed ? c.eyebrowRPos : c.eyeRPos - n * (0.2f * d);
  const float span = placed ? pointDistance(c.earLPos, c.earRPos) : 2.0f * d;
  if (d > 0.0f && HatDetector::evenClothCovers(image, c.eyeLPos, c.eyeRPos, browL, browR, span)) return image;
  HairExtractor hair;
  hair.setBaseImage(image);
  hair.setLeftEyePos(choices().eyeLPos);
  hair.setRightEyePos(choices().eyeRPos);
  hair.setForeheadHair(foreheadHair_);
  const Image hairMask = hair.getHairZone();
  const Image effectMask = hair.getEffectMaskImage();
  return KelvoHairTransformation(choices()).transformHairInImage(image, hairMask, effectMask);
}

Image SelvikTransformation::drawWrinkles(const Image& image) const {
  const SizeF size = getImageSize();
  const int W = static_cast<int>(size.width), H = static_cast<int>(size.height);
  if (W <= 0 || H <= 0 || image.isNull()) return image;
  Canvas canvas(W, H, Canvas::Frame::YUp);
  canvas.drawImage(image.uprightBitmap(), RectF(0.0f, 0.0f, size.width, size.height));
  // Wrinkles belong on skin: a fringe, the brows or a hat keep their own look.
  canvas.save();
  const QImage skin = SkinLikeness::mask(image, rgbLeft_, rgbRight_, HairExtractor::reducedScale());
  if (!skin.isNull()) canvas.clipToMask(skin, RectF(0.0f, 0.0f, size.width, size.height));
  for (const Wrinkle& w : wrinkles()) {
    const QImage picture = BundlePicture::named(w.picture);
    if (picture.isNull() || !w.point.isFinite() || !std::isfinite(eyesAngle_)) continue;
    canvas.save();
    canvas.translate(w.point.x, w.point.y);
    canvas.rotate(eyesAngle_);
    canvas.setBlendMode(Canvas::BlendMode::Multiply);
    canvas.setAlpha(kWrinkleOpacity);
    drawImageWithLuminosity(picture, w.scale, w.anchor, canvas, false, true, w.side, w.luminosityLeft,
                            w.luminosityRight);
    canvas.restore();
  }
  canvas.restore();
  QImage aged = canvas.image();
  desaturateContext(aged, kFinalDesaturation);
  return Image(aged, ImageOrientation::Up, 1.0f);
}

Image SelvikTransformation::doImageTransformOnImage(const Image& image) {
  if (image.isNull()) return image;
  extractHueInImage(image);
  return drawWrinkles(whitenHair(image));
}
