#include "core/engine/ZorvanTransformation.h"

#include <cmath>

#include "core/engine/BundlePicture.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "core/engine/VectorUtils.h"
#include "platform/UserDefaults.h"

namespace {
const QString kPimple = QStringLiteral("ZV_bouton_1.png");
}  // namespace

void ZorvanTransformation::analyzeFace() { face_ = analyzedFace(); }

int ZorvanTransformation::nextVersion() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString key = QString::fromLatin1(kVersionKey);
  const QVariant stored = defaults.objectForKey(key);
  const int version = stored.isValid() && defaults.integerForKey(key) == 0 ? 1 : 0;
  defaults.setInteger(version, key);
  defaults.synchronize();
  return version;
}

std::vector<WarpPlan::Op> ZorvanTransformation::meshPlan(int variant) const {
  WarpPlan plan;
  if (!face_) return plan.ops();
  const FaceAnalyzer& f = *face_;
  const PointF EL = f.eyeLPos(), ER = f.eyeRPos(), M = f.mouthPos(), C = f.chinPos(), B = f.pointBetweenEyes();
  const PointF H = f.faceDirectionH(), V = f.faceDirectionV(), u = vectorNormalize(V);
  const float de = f.eyesDistance(), dm = f.mouthDistance(), dmc = f.mouthChinDistance();

  // Eyes pulled in towards the nose.
  plan.setCurvePower(0.7f);
  plan.stretchFromPoint(EL + H * 0.08f, EL - H * 0.06f, 0.35f * de);
  plan.stretchFromPoint(EL + H * 0.25f, EL + H * 0.15f, 0.4f * de);
  plan.stretchFromPoint(ER - H * 0.08f, ER + H * 0.06f, 0.35f * de);
  plan.stretchFromPoint(ER - H * 0.25f, ER - H * 0.15f, 0.4f * de);
  plan.setCurvePower(1.0f);

  // A swollen nose.
  const PointF nose = B + V * 0.53f;
  plan.dilateAtPoint(nose + H * 0.13f, 0.65f * dm, 0.4f);
  plan.dilateAtPoint(nose - H * 0.13f, 0.65f * dm, 0.4f);
  plan.dilateAtPoint(nose, 0.5f * dm, 0.55f);

  // Mouth corners: down, or up with the middle of the lower lip pulled up.
  plan.setNumSteps(3);
  plan.setStepLenght(0.8f);
  const PointF P = M - H * 0.4f, Q = M + H * 0.4f;
  if (variant == 0) {
    plan.stretchFromPoint(P, P - V * 0.15f - H * 0.1f, 0.3f * de);
    plan.stretchFromPoint(Q, Q - V * 0.15f + H * 0.1f, 0.3f * de);
  } else {
    plan.stretchFromPoint(P, P + V * 0.15f - H * 0.075f, 0.3f * de);
    plan.stretchFromPoint(Q, Q + V * 0.15f + H * 0.075f, 0.3f * de);
    plan.setCurvePower(0.8f);
    const PointF R = M + V * 0.1f;
    plan.stretchFromPoint(R, R - V * 0.15f, 0.5f * de);
    plan.setCurvePower(1.0f);
  }
  plan.setNumSteps(1);
  plan.setStepLenght(1.0f);

  // The chin lifted, the mouth kept by a safe zone.
  if (variant == 0 && !isFilterSecondary()) {
    plan.startCircleSafeZoneAtPoint(M - V * 0.6f, 0.7f * dm);
    plan.setNumSteps(3);
    plan.setStepLenght(0.8f);
    plan.setCurvePower(0.6f);
    plan.stretchFromPoint(C + u * (0.3f * dmc), M + u * dmc, de);
    plan.setCurvePower(1.0f);
    plan.setNumSteps(1);
    plan.setStepLenght(1.0f);
    plan.stopCircleSafeZone();
  }

  // Heavy brows and swollen cheeks.
  plan.dilateAtPoint(EL - V * 0.75f, 0.65f * de, 0.85f);
  plan.dilateAtPoint(ER - V * 0.75f, 0.65f * de, 0.85f);
  plan.dilateAtPoint(EL + H * 0.8f + V * 0.3f, 0.6f * de, 0.6f);
  plan.dilateAtPoint(ER - H * 0.8f + V * 0.3f, 0.6f * de, 0.6f);
  return plan.ops();
}

void ZorvanTransformation::doOpenGLTransformOnScene(KelvoScene& scene) { doOpenGLTransformOnScene(scene, true); }

void ZorvanTransformation::doOpenGLTransformOnScene(KelvoScene& scene, bool useRandom) {
  analyzeFace();
  const int variant = useRandom ? nextVersion() : 0;
  WarpPlan::apply(meshPlan(variant), scene);
}

std::vector<ZorvanTransformation::Overlay> ZorvanTransformation::overlays(int side) const {
  std::vector<Overlay> out;
  if (!face_) return out;
  const FaceAnalyzer& f = *face_;
  const PointF EL = f.eyeLPos(), ER = f.eyeRPos(), M = f.mouthPos(), B = f.pointBetweenEyes();
  const PointF H = f.faceDirectionH(), V = f.faceDirectionV();
  const float de = f.eyesDistance(), s = static_cast<float>(side);
  // On the fattened face some overlays sit further out.
  const bool fat = isFilterSecondary();
  const auto add = [&](const char* picture, PointF position, float width) {
    out.push_back({QString::fromLatin1(picture), position, width * de});
  };
  add("ZV_cerne_d.png", ER + H * 0.07f + V * 0.15f, 0.6f);
  add("ZV_cerne_g.png", EL - H * 0.07f + V * 0.15f, 0.6f);
  add("ZV_bouton_1.png", B + V * 0.55f - H * (0.1f * s), 0.22f);
  add("ZV_chin.png", fat ? M + H * 0.6f + V * 0.3f : M + H * 0.4f + V * 0.1f, 1.2f);
  add("ZV_bouton_3.png", fat ? M - H * 0.6f + V * 0.45f : M - H * 0.4f + V * 0.25f, 0.55f);
  add("ZV_front.png", B + H * 0.2f - V * 0.55f, 2.5f);
  add("ZV_left.png", fat ? EL + H * 0.2f + V * 0.5f : EL + H * 0.1f + V * 0.5f, 1.0f);
  add("ZV_right.png", fat ? ER - H * 0.2f + V * 0.75f : ER - H * 0.1f + V * 0.75f, 1.0f);
  add("ZV_bouton_1.png", EL + H * 0.1f + V * 0.35f, 0.15f);
  add("ZV_bouton_1.png", ER - H * 0.1f - V * 0.5f, 0.15f);
  add("ZV_bouton_1.png", B + H * (0.05f * s) - V * 0.2f, 0.13f);
  add("ZV_bouton_1.png", EL + H * 0.2f - V * 0.7f, 0.15f);
  add("ZV_bouton_1.png", fat ? M + H * (0.1f * s) + V * 0.5f : M + H * (0.05f * s) + V * 0.25f, 0.15f);
  return out;
}

float ZorvanTransformation::overlayAlpha(int luminosity) {
  return luminosity > 150 ? 1.0f - static_cast<float>(luminosity - 150) / 255.0f : 1.0f;
}

QString ZorvanTransformation::pictureFor(const QString& picture, int contrast) {
  return picture == kPimple && contrast < 140 ? QStringLiteral("ZV_bouton_1_desat.png") : picture;
}

RectF ZorvanTransformation::luminosityRect(PointF position, float width, float height) const {
  const float S = getImageSize().height;
  return RectF(position.x - width / 2.0f, S - (position.y - height / 2.0f), width, height);
}

RectF ZorvanTransformation::contrastRect() const {
  if (!face_) return RectF();
  const PointF EL = face_->eyeLPos();
  const float half = face_->eyesDistance() / 2.0f;
  return RectF(EL.x, getImageSize().height - EL.y, half, half);
}

void ZorvanTransformation::drawImage(const QString& picture, Canvas& inContext, PointF position, float angle,
                                     float width, Canvas::BlendMode blendMode, const RawImage& baseImage) const {
  const QImage source = BundlePicture::named(picture);
  if (source.isNull() || !(width > 0.0f) || !position.isFinite() || !std::isfinite(angle)) return;
  const float height = width * static_cast<float>(source.height()) / static_cast<float>(source.width());
  const int luminosity = baseImage.getAverageLuminosityInRect(luminosityRect(position, width, height));
  const int contrast = baseImage.getContrastInRect(contrastRect());
  const QImage drawn = picture == kPimple ? BundlePicture::named(pictureFor(picture, contrast)) : source;
  inContext.save();
  inContext.translate(position.x, position.y);
  inContext.rotate(angle);
  inContext.setBlendMode(blendMode);
  inContext.setAlpha(overlayAlpha(luminosity));
  inContext.drawImage(drawn, RectF(-width / 2.0f, -height / 2.0f, width, height));
  inContext.restore();
}

Image ZorvanTransformation::doImageTransformOnImage(const Image& image) {
  const int side = sideFor(randomSource().nextUInt32());
  const SizeF S = getImageSize();
  if (image.isNull() || !(S.width >= 1.0f && S.height >= 1.0f)) return image;
  Canvas canvas(static_cast<int>(S.width), static_cast<int>(S.height), Canvas::Frame::YUp);
  canvas.drawImage(image.uprightBitmap(), RectF(0, 0, S.width, S.height));
  // The lightness and contrast of every overlay are measured on one half-size copy.
  const RawImage base(image, 0.5f);
  const float angle = face_ ? face_->eyesAngle() : 0.0f;
  for (const Overlay& o : overlays(side))
    drawImage(o.picture, canvas, o.position, angle, o.width, Canvas::BlendMode::Multiply, base);
  return Image(canvas.image(), ImageOrientation::Up, 1.0f);
}
