#include "core/engine/RavelleTransformation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "core/engine/BundlePicture.h"
#include "core/engine/FaceInfosDictionary.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "core/engine/SecondaryTransformation.h"
#include "core/engine/SkinSampler.h"
#include "core/engine/VectorUtils.h"
#include "platform/DeviceProfile.h"

namespace {

// The face mask's eyes, in its own pixels from the top left.
constexpr PointF kMaskEyeL{185.5f, 212.0f};
constexpr float kMaskEyesDistance = 85.5f;
// The skin colour the face-side pictures are painted in.
constexpr RGBColor kFaceSidesAverage{212, 166, 148};
// The hair pictures' own skin, left and right of their face.
constexpr RGBColor kHairLeftHue{238, 202, 192};
constexpr RGBColor kHairRightHue{224, 183, 175};
// How far below the hair picture's top edge its hair starts being worth keeping.
constexpr float kHairTopMargin = 55.0f;
// The most the picture is enlarged to make room for the hair.
constexpr float kMaxHairZoom = 2.0f;

float radians(float degrees) { return degrees / 180.0f * std::numbers::pi_v<float>; }

// The face mask with an open mouth's opening (photo pixels, scaled onto the canvas)
// taken out of it: the teeth and the mouth behind them are not skin to brighten.
Image withoutOpening(const Image& mask, const MouthOpening& opening, float toCanvasX, float toCanvasY) {
  const QPolygonF outline = opening.outline();
  if (mask.isNull() || outline.size() < 3) return mask;
  QImage carved = mask.bitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&carved);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.scale(toCanvasX, toCanvasY);
  QPainterPath path;
  path.addPolygon(outline);
  painter.fillPath(path, Qt::black);
  painter.end();
  return Image(carved);
}

PointF midpoint(PointF a, PointF b) { return PointF((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f); }

// Degenerate markers (coinciding eyes, a mouth on the eye line) give no placement.
bool drawable(float scale, float angle) { return std::isfinite(scale) && scale > 0.0f && std::isfinite(angle); }

// The reference face's scale: the screen's, but 1 on a tablet (its working photo is
// not doubled).
float referenceScale() {
  const float s = ImageUtils::getScreenScale();
  return DeviceProfile::current().isTablet() && s > 1.0f ? 1.0f : s;
}

}  // namespace

RavelleTransformation::~RavelleTransformation() = default;

// --- Inputs ------------------------------------------------------------------------

QVariantMap RavelleTransformation::hairPictureInfos() {
  // Measured on the pictures at twice their size; every caller halves them.
  const auto half = [](float x, float y) { return PointF(x / 2.0f, y / 2.0f); };
  return FaceInfosDictionary::fromPoints(half(371, 424), half(542, 424), half(453, 631), half(453, 723));
}

bool RavelleTransformation::setHairPicture(const QString& fileName) {
  const QImage hair = BundlePicture::named(fileName);
  if (hair.isNull()) return false;
  setAdditionalImage(Image(hair));
  setAdditionalInfos(hairPictureInfos());
  setAdditionalImageLeftHue(kHairLeftHue);
  setAdditionalImageRightHue(kHairRightHue);
  return true;
}

SizeF RavelleTransformation::getFinalImageSize() { return ImageUtils::getImageSizeForThisScreen(); }

// --- Mesh pass ---------------------------------------------------------------------

std::pair<RectF, RectF> RavelleTransformation::teethDetectionRects(PointF mouth, float d) {
  const auto around = [mouth](float w, float h) { return RectF(mouth.x - w / 2.0f, mouth.y - h / 2.0f, w, h); };
  return {around(0.225f * d, 0.1f * d), around(0.45f * d, 0.2f * d)};
}

bool RavelleTransformation::mouthIsOpen(RGBColor color1, RGBColor color2) {
  if (color1.brightness() - color2.brightness() > 80) return true;
  // Teeth are white and the lips around them coloured: a smile on a light face, whose
  // lips are light too, shows teeth hardly 80 brighter than the lips, and would have
  // its teeth swollen by the lip warp.
  const auto saturation = [](RGBColor c) {
    const int most = std::max({c.red, c.green, c.blue}), least = std::min({c.red, c.green, c.blue});
    return most == 0 ? 0.0f : static_cast<float>(most - least) / static_cast<float>(most);
  };
  const float teeth = saturation(color1), lips = saturation(color2);
  const bool brighter = color1.brightness() - color2.brightness() >= kTeethBrighter;
  if (teeth <= kTeethSaturation && lips - teeth >= kLipsMoreSaturated && brighter) return true;
  const bool ivory = color1.red - color1.green <= kTeethRedOverGreen &&
                     std::abs(color1.green - color1.blue) <= kTeethGreenToBlue && color1.brightness() >= kTeethBright;
  if (ivory && lips >= kOuterSaturation && brighter) return true;
  const auto redShare = [](RGBColor c) {
    return c.red == 0 ? 0.0f : static_cast<float>(c.red - c.green) / static_cast<float>(c.red);
  };
  const float teethRed = redShare(color1);
  return teethRed <= kTeethRedShare && redShare(color2) - teethRed >= kLipsRedderBy && brighter;
}

Image RavelleTransformation::samplingPhoto() const {
  return getOriginalImage().isNull() ? choices().originalImage : getOriginalImage();
}

std::vector<WarpPlan::Op> RavelleTransformation::meshPlan(bool mouthOpen, const MouthOpening& opening) const {
  WarpPlan plan;
  if (!frontFaceAnalyser_) return plan.ops();
  const FaceAnalyzer& f = *frontFaceAnalyser_;
  const PointF L = f.eyeLPos(), R = f.eyeRPos(), M = f.mouthPos(), P = f.pointBetweenEyes();
  const PointF V = f.faceDirectionV(), H = f.faceDirectionH();
  const float d = f.eyesDistance();
  const auto lenses = [&plan] {
    plan.setCurvePower(0.9f);
    plan.setNumSteps(5);
    plan.setStepLenght(0.7f);
  };

  // A slimmer nose.
  plan.dilateAtPoint(P + V * 0.5f, 0.4f * d, -0.3f);
  // These settings stay on the scene for the fattening secondary.
  lenses();
  // Fuller lips; an open mouth keeps its teeth as they are.
  const PointF lipL = M + H * 0.15f - V * 0.04f, lipR = M - H * 0.15f - V * 0.04f;
  if (mouthOpen && opening.isOpen()) {
    // Each lip's outer edge, beside the middle and the middle itself, moves away from
    // the opening; the stretches reach no nearer to it than the lips are thick.
    const PointF across = vectorNormalize(R - L), down = vectorNormalize(V);
    const float reach = kLipReach * d;
    for (float k : {-0.2f, 0.0f, 0.2f}) {
      const MouthOpening::Extent e = opening.widestBetween((k * d) - reach, (k * d) + reach);
      if (!e.open()) continue;
      const PointF column = M + across * (k * d);
      const PointF upper = column + down * (e.top - kUpperLip * d), lower = column + down * (e.bottom + kLowerLip * d);
      plan.stretchFromPoint(upper, upper - down * (kLipGrowth * d), reach);
      plan.stretchFromPoint(lower, lower + down * (kLipGrowth * d), reach);
    }
  } else if (mouthOpen) {
    plan.dilateAtPoint(lipL, 0.35f * d, 0.5f);
    plan.dilateAtPoint(lipR, 0.35f * d, 0.5f);
  } else {
    lenses();
    plan.dilateAtPoint(M + V * 0.02f, 0.7f * d, 0.4f);
    plan.dilateAtPoint(lipL, 0.35f * d, 0.8f);
    plan.dilateAtPoint(lipR, 0.35f * d, 0.8f);
    plan.dilateAtPoint(M - V * 0.04f, 0.4f * d, 0.3f);
  }
  // Larger eyes.
  plan.dilateAtPoint(L, 0.4f * d, 0.2f);
  plan.dilateAtPoint(R, 0.4f * d, 0.2f);
  // Lifted brows: a fan of contractions above each eye.
  for (int k = 0; k < 5; ++k)
    plan.dilateAtPoint(R + vectorFromAngle(radians(140.0f - 22.5f * k)) * (0.4f * d), 0.4f * d, -0.4f);
  for (int k = 0; k < 5; ++k)
    plan.dilateAtPoint(L + vectorFromAngle(radians(40.0f + 22.5f * k)) * (0.4f * d), 0.4f * d, -0.4f);
  return plan.ops();
}

void RavelleTransformation::doOpenGLTransformOnScene(KelvoScene& scene) {
  frontFaceAnalyser_ = std::make_unique<FaceAnalyzer>(analyzedFace());
  const FaceAnalyzer& face = *frontFaceAnalyser_;

  // Open-mouth test: teeth are much brighter than the lips around them.
  const auto [rect1, rect2] = teethDetectionRects(face.originalMouthPos(), face.eyesDistance());
  teethDetectionRect1_ = rect1;
  teethDetectionRect2_ = rect2;
  {
    const RawImage half(samplingPhoto(), 0.5f);
    color1_ = half.getMedianHueInRect(rect1, 0.95f);
    color2_ = half.getMedianHueInRect(rect2, 0.3f);
  }
  mouthOpen_ = mouthIsOpen(color1_, color2_);
  opening_ = mouthOpen_ ? MouthOpening::measure(samplingPhoto(), 0.5f, face.originalEyeLPos(), face.originalEyeRPos(),
                                                face.originalMouthPos(), color1_, color2_)
                        : MouthOpening();

  WarpPlan::apply(meshPlan(mouthOpen_, opening_), scene);

  if (hasOption13() && fatteningMaker_) {
    optionalTransformation_ = fatteningMaker_();
    if (optionalTransformation_) {
      SecondaryTransformation::setUp(*optionalTransformation_, *this);
      optionalTransformation_->doOpenGLTransformOnScene(scene);
    }
  }
}

// --- Picture pass ------------------------------------------------------------------

QVariantMap RavelleTransformation::extractHueInImage(const Image& image, PointF eyeLPos, PointF eyeRPos) {
  return SkinSampler::dictionary(SkinSampler::sample(image, eyeLPos, eyeRPos));
}

Image RavelleTransformation::faceMaskForEyeLPos(PointF eyeLPos, PointF eyeRightPos, SizeF size) {
  Canvas canvas(static_cast<int>(size.width), static_cast<int>(size.height), Canvas::Frame::YUp);
  const QImage mask = BundlePicture::named(QStringLiteral("face_mask.png"));
  const PointF across = eyeRightPos - eyeLPos;
  const float k = vectorLength(across) / kMaskEyesDistance;
  if (!mask.isNull() && drawable(k, vectorAngle(across)) && eyeLPos.isFinite()) {
    canvas.translate(eyeLPos.x, eyeLPos.y);
    canvas.rotate(vectorAngle(across));
    canvas.scale(k, k);
    const float w = static_cast<float>(mask.width()), h = static_cast<float>(mask.height());
    canvas.drawImage(mask, RectF(-kMaskEyeL.x, kMaskEyeL.y - h, w, h));
  }
  return Image(canvas.image());
}

void RavelleTransformation::drawImage(const QImage& image, PointF atPoint, Canvas& inContext, float scale,
                                      float angle, bool flip) {
  if (image.isNull() || !drawable(scale, angle) || !atPoint.isFinite()) return;
  inContext.save();
  inContext.translate(atPoint.x, atPoint.y);
  inContext.rotate(angle);
  inContext.scale(scale, scale);
  if (flip) inContext.scale(-1.0f, 1.0f);
  const float w = static_cast<float>(image.width()), h = static_cast<float>(image.height());
  inContext.drawImage(image, RectF(-w / 2.0f, -h / 2.0f, w, h));
  inContext.restore();
}

RGBColor RavelleTransformation::rgbDataAddLuminosity(RGBColor c, int k) {
  return RGBColor::clamped(c.red + k, c.green + k, c.blue + k);
}

RGBColor RavelleTransformation::rgbDataSetSaturation(RGBColor c, int t) {
  const float x = static_cast<float>(t) / 255.0f;
  const int g = c.brightness();
  const auto towardsGrey = [x, g](int v) { return static_cast<int>(static_cast<float>(v) - x * static_cast<float>(v - g)); };
  return RGBColor::clamped(towardsGrey(c.red), towardsGrey(c.green), towardsGrey(c.blue));
}

FaceAnalyzer RavelleTransformation::referenceFace() {
  const float s = referenceScale();
  FaceAnalyzer r;
  r.setOriginalEyeLPos(PointF(118.0f * s, 201.0f * s));
  r.setOriginalEyeRPos(PointF(210.0f * s, 201.0f * s));
  r.setOriginalMouthPos(PointF(165.0f * s, 314.0f * s));
  r.setOriginalChinPos(PointF(165.0f * s, 374.0f * s));
  r.setImageSize(SizeF(320.0f * s, 480.0f * s));
  r.runAnalyzer();
  return r;
}

std::optional<RavelleTransformation::Brightening> RavelleTransformation::skinBrightening(int a1) {
  if (a1 >= 170) return std::nullopt;
  // At most a quarter of the skin's own brightness: a fixed 50 more, with the colour
  // taken out, turned darker skin ashen and drew the mask's outline on it.
  const int k = std::min({50, 170 - a1, a1 / 4});
  if (k <= 0) return std::nullopt;
  return Brightening{k, 0.6f * static_cast<float>(k) / 50.0f, static_cast<int>(40.0f * static_cast<float>(k) / 50.0f)};
}

int RavelleTransformation::skinBrightness(RGBColor left, RGBColor right) {
  return (left.brightness() + right.brightness()) / 2;
}

std::pair<RGBColor, RGBColor> RavelleTransformation::hairColours(RGBColor skinLeft, RGBColor skinRight,
                                                                 int brightness) {
  const int k = static_cast<int>(static_cast<float>(255 - brightness) * 0.3f);
  RGBColor hl = rgbDataSetSaturation(rgbDataAddLuminosity(skinLeft, k), 10);
  RGBColor hr = rgbDataSetSaturation(rgbDataAddLuminosity(skinRight, k), 10);
  // The darker side takes the mean of both, so the hair is not lit from one side.
  const RGBColor both = RGBColor::midway(hl, hr);
  if (hl.brightness() < hr.brightness()) hl = both;
  else hr = both;
  return {hl, hr};
}

RavelleTransformation::HairPlacement RavelleTransformation::hairPlacement(const FaceAnalyzer& face,
                                                                          const FaceAnalyzer& hair,
                                                                          float hairPixelHeight) {
  const PointF L = face.eyeLPos(), R = face.eyeRPos(), M = face.mouthPos(), C = face.chinPos();
  const PointF bL = hair.eyeLPos(), bR = hair.eyeRPos(), bM = hair.mouthPos(), bC = hair.chinPos();
  const PointF E = midpoint(L, R), bE = midpoint(bL, bR);
  HairPlacement at;
  const float e1 = pointDistance(L, R) / pointDistance(bL, bR);
  const float e2 = pointDistance(E, M) / pointDistance(bE, bM);
  at.sigma = e1 < e2 ? e1 : (e1 + e2) / 2.0f;
  at.phi = vectorAngle(R - L) - vectorAngle(bR - bL);
  at.theta = (at.phi + (vectorAngle(E - M) - vectorAngle(bE - bM)) + (vectorAngle(E - C) - vectorAngle(bE - bC))) / 3.0f;
  at.sidesScaleY = pointDistance(E, C) / pointDistance(bE, bC);
  const FaceAnalyzer r = referenceFace();
  const PointF rE = midpoint(r.eyeLPos(), r.eyeRPos());
  at.makeupScale = pointDistance(E, M) / pointDistance(rE, r.mouthPos()) * referenceScale() * 0.5f;
  const PointF v = vectorNormalize(face.faceDirectionV());
  at.topLine = E.y - v.y * at.sigma * (hairPixelHeight - bE.y - kHairTopMargin);
  return at;
}

std::optional<RectF> RavelleTransformation::zoomRect(SizeF canvas, float topLine) {
  const float W = canvas.width, H = canvas.height;
  // The factor H / topLine: a line at or below the bottom edge would give no finite
  // or no upright picture, one at or above the top edge needs no zoom.
  if (!(topLine > 0.0f && topLine < H)) return std::nullopt;
  // A line low on the canvas comes from a face placed far off; zooming it to the top
  // would blow a few pixels up to the whole picture. Faces found in a photo need
  // about 1.2 at most.
  const float f = std::min(H / topLine, kMaxHairZoom);
  return RectF(-(W * f - W) / 2.0f, 0.0f, W * f, H * f);
}

std::vector<RavelleTransformation::MakeupStroke> RavelleTransformation::makeupPlan(const FaceAnalyzer& face,
                                                                                bool beautyMarkOnH) {
  using Mode = Canvas::BlendMode;
  const PointF L = face.eyeLPos(), R = face.eyeRPos(), M = face.mouthPos();
  const PointF V = face.faceDirectionV(), H = face.faceDirectionH();
  const float u = beautyMarkOnH ? 0.35f : -0.35f;
  return {
      {QStringLiteral("makeup_eye.png"), L, false, Mode::Multiply, 1.0f},
      {QStringLiteral("makeup_eye.png"), R, true, Mode::Multiply, 1.0f},
      {QStringLiteral("makeup_mouth.png"), M, false, Mode::SoftLight, 1.0f, true},
      {QStringLiteral("cheeks.png"), R + V * 0.45f - H * 0.35f, false, Mode::Normal, 0.2f},
      {QStringLiteral("cheeks.png"), L + V * 0.45f + H * 0.35f, true, Mode::Normal, 0.2f},
      {QStringLiteral("makeup_mouche.png"), M + H * u - V * 0.2f, true, Mode::Normal, 0.85f},
  };
}

void RavelleTransformation::drawPartedLips(Canvas& canvas, const QImage& lips, const MakeupStroke& stroke,
                                           const MouthOpening& opening, float scale, float angle, float toCanvasX,
                                           float toCanvasY) {
  // Parted around the opening on a layer of its own around the mouth, taken off the
  // teeth, then laid on as the stroke says.
  const QImage parted = opening.partedPicture(lips, kLipsPartingRow, scale / toCanvasY);
  const float reach = 0.5f * scale * std::hypot(static_cast<float>(parted.width()), static_cast<float>(parted.height()));
  const QRect all = canvas.image().rect();
  // The layer in the canvas's pixels, origin top left; the stroke's point is y up.
  const QRect box =
      QRectF(stroke.at.x - reach, static_cast<float>(all.height()) - stroke.at.y - reach, 2.0f * reach, 2.0f * reach)
          .toAlignedRect() &
      all;
  if (box.isEmpty()) return;
  const float bottom = static_cast<float>(all.height() - box.bottom() - 1);
  Canvas layer(box.width(), box.height(), Canvas::Frame::YUp);
  drawImage(parted, PointF(stroke.at.x - static_cast<float>(box.left()), stroke.at.y - bottom), layer, scale, angle,
            stroke.flip);
  QImage laid = layer.image();
  opening.clearInside(laid, canvas.image().copy(box), box.topLeft(), toCanvasX, toCanvasY);
  canvas.drawImage(laid, RectF(static_cast<float>(box.left()), bottom, static_cast<float>(box.width()),
                               static_cast<float>(box.height())));
}

void RavelleTransformation::drawFaceSides(Canvas& canvas, const FaceAnalyzer& face, const HairPlacement& at,
                                          RGBColor left, RGBColor right) const {
  const QImage sides = BundlePicture::named(hasOption13() ? QStringLiteral("face_sides_fat.png")
                                                          : QStringLiteral("face_sides.png"));
  if (sides.isNull() || !backFaceAnalyser_ || !drawable(at.sigma, at.theta) || !drawable(at.sidesScaleY, 0.0f)) return;
  const FaceAnalyzer& hair = *backFaceAnalyser_;
  RawImage raw{Image(sides)};
  raw.setUseHardEncodedAverage(true);
  raw.setAverageLeft(kFaceSidesAverage);
  raw.setAverageRight(kFaceSidesAverage);
  raw.setHueLeft(left, hair.eyeLPos(), right, hair.eyeRPos());
  const PointF E = midpoint(face.eyeLPos(), face.eyeRPos()), bE = midpoint(hair.eyeLPos(), hair.eyeRPos());
  canvas.save();
  canvas.translate(E.x, E.y);
  canvas.rotate(at.theta);
  canvas.scale(at.sigma, at.sidesScaleY);
  canvas.drawImage(raw.getImage().bitmap(),
                   RectF(-bE.x, -bE.y, static_cast<float>(sides.width()), static_cast<float>(sides.height())));
  canvas.restore();
}

void RavelleTransformation::drawHair(Canvas& canvas, const FaceAnalyzer& face, const HairPlacement& at,
                                     RGBColor left, RGBColor right) const {
  if (additionalImage().isNull() || !backFaceAnalyser_ || !drawable(at.sigma, at.theta)) return;
  const FaceAnalyzer& hair = *backFaceAnalyser_;
  RawImage raw(additionalImage());
  raw.setUseHardEncodedAverage(true);
  raw.setAverageLeft(additionalImageLeftHue_);
  raw.setAverageRight(additionalImageRightHue_);
  raw.setHueLeft(left, hair.eyeLPos(), right, hair.eyeRPos());
  const SizeF size = ImageUtils::getImagePixelSize(additionalImage());
  const PointF E = midpoint(face.eyeLPos(), face.eyeRPos()), bE = midpoint(hair.eyeLPos(), hair.eyeRPos());
  canvas.save();
  canvas.translate(E.x, E.y);
  canvas.rotate(at.theta);
  canvas.scale(at.sigma, at.sigma);
  canvas.drawImage(raw.getImage().bitmap(), RectF(-bE.x, -bE.y, size.width, size.height));
  canvas.restore();
}

Image RavelleTransformation::doImageTransformOnImage(const Image& image) {
  const SizeF final = getFinalImageSize();
  const int W = static_cast<int>(final.width), H = static_cast<int>(final.height);
  if (image.isNull() || W <= 0 || H <= 0 || !frontFaceAnalyser_) return image;

  baseFaceAnalyser_ = std::make_unique<FaceAnalyzer>(referenceFace());
  backFaceAnalyser_ = std::make_unique<FaceAnalyzer>(
      FaceInfosDictionary::analyzer(additionalInfos(), ImageUtils::getImagePixelSize(additionalImage())));

  // The markers are in the photo's pixels; the photo is drawn over the whole canvas.
  const SizeF photo = getImageSize();
  const FaceAnalyzer face =
      frontFaceAnalyser_->stretched(final.width / photo.width, final.height / photo.height, final);
  const HairPlacement at =
      hairPlacement(face, *backFaceAnalyser_, ImageUtils::getImagePixelSize(additionalImage()).height);
  Canvas canvas(W, H, Canvas::Frame::YUp);

  // An open mouth's opening on the warped photo: its teeth stay as they are, and the
  // lips' make-up parts around it.
  const PointF eyeL = frontFaceAnalyser_->originalEyeLPos(), eyeR = frontFaceAnalyser_->originalEyeRPos();
  const MouthOpening opening =
      mouthOpen_ ? MouthOpening::measure(image, 0.5f, eyeL, eyeR, frontFaceAnalyser_->originalMouthPos(), color1_, color2_)
                 : MouthOpening();
  const float toCanvasX = final.width / photo.width, toCanvasY = final.height / photo.height;

  // Brighter, smoother skin inside the face mask.
  const SkinSampler::Colors before = SkinSampler::sample(image, eyeL, eyeR);
  Image brightened = image;
  if (const std::optional<Brightening> b = skinBrightening(skinBrightness(before.left, before.right))) {
    RawImage raw(image);
    raw.setMask(withoutOpening(faceMaskForEyeLPos(face.eyeLPos(), face.eyeRPos(), final), opening, toCanvasX, toCanvasY));
    raw.addLuminosity(b->luminosity);
    raw.setContrast(b->contrast);
    raw.setSaturation(b->saturation);
    brightened = raw.getImage();
  }
  canvas.drawImage(brightened.uprightBitmap(), RectF(0.0f, 0.0f, final.width, final.height));
  const SkinSampler::Colors after = SkinSampler::sample(brightened, eyeL, eyeR);

  drawFaceSides(canvas, face, at, after.left, after.right);

  canvas.save();
  const bool markOnH = randomSource().nextUInt32() % 10 < 5;
  for (const MakeupStroke& stroke : makeupPlan(face, markOnH)) {
    canvas.setBlendMode(stroke.mode);
    canvas.setAlpha(stroke.alpha);
    const QImage picture = BundlePicture::named(stroke.picture);
    if (stroke.onLips && opening.isOpen()) {
      drawPartedLips(canvas, picture, stroke, opening, at.makeupScale, at.phi, toCanvasX, toCanvasY);
      continue;
    }
    drawImage(picture, stroke.at, canvas, at.makeupScale, at.phi, stroke.flip);
  }
  canvas.restore();

  const auto [hairLeft, hairRight] = hairColours(after.left, after.right, skinBrightness(after.left, after.right));
  drawHair(canvas, face, at, hairLeft, hairRight);

  if (hasOption13() && optionalTransformation_) {
    const Image fattened = optionalTransformation_->doImageTransformOnImage(Image(canvas.image()));
    if (!fattened.isNull()) canvas.drawImage(fattened.uprightBitmap(), RectF(0.0f, 0.0f, final.width, final.height));
  }

  if (const std::optional<RectF> zoom = zoomRect(final, at.topLine)) {
    const QImage whole = canvas.image();
    canvas.setBlendMode(Canvas::BlendMode::Copy);
    canvas.drawImage(whole, *zoom);
    canvas.setBlendMode(Canvas::BlendMode::Normal);
  }
  return Image(canvas.image());
}
