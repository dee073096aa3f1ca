#include "app/TarvekTransformation.h"

#include "app/TarvekSecondaries.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "core/engine/BundlePicture.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RavelleTransformation.h"
#include "core/engine/SecondaryTransformation.h"
#include "core/engine/Utils.h"
#include "core/engine/VectorUtils.h"
#include "platform/Canvas.h"

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<int32_t, TarvekSecondary>& registry() {
  static std::map<int32_t, TarvekSecondary> r = TarvekSecondaries::builtIn();
  return r;
}

}  // namespace

TarvekTransformation::~TarvekTransformation() = default;

// --- Sibling effects -------------------------------------------------------------

std::optional<TarvekSecondary> TarvekTransformation::secondaryForOption(int32_t option) {
  std::lock_guard lock(registryMutex());
  const auto it = registry().find(option);
  if (it == registry().end()) return std::nullopt;
  return it->second;
}

void TarvekTransformation::setSecondaryForOption(int32_t option, TarvekSecondary secondary) {
  std::lock_guard lock(registryMutex());
  if (secondary.make) registry()[option] = std::move(secondary);
  else registry().erase(option);
}

void TarvekTransformation::resetSecondaries() {
  std::lock_guard lock(registryMutex());
  registry() = TarvekSecondaries::builtIn();
}

std::shared_ptr<KelvoTransformation> TarvekTransformation::glamourHost(const Image& photo, int32_t option) {
  auto glamour = std::make_shared<RavelleTransformation>(photo, option);
  glamour->setHairPicture(QStringLiteral("hair_fat.png"));
  glamour->setFatteningMaker([] { return std::make_unique<TarvekTransformation>(); });
  return glamour;
}

std::unique_ptr<KelvoTransformation> TarvekTransformation::makeSecondary(const TarvekSecondary& entry) const {
  std::unique_ptr<KelvoTransformation> secondary = entry.make();
  if (!secondary) return nullptr;
  SecondaryTransformation::setUp(*secondary, *this);
  if (hasOption(9)) {
    // The moustache takes the photo size but not the host's option.
    secondary->setUseOption(false);
    secondary->setOption(0);
  }
  if (entry.configure) entry.configure(*secondary, *this);
  return secondary;
}

void TarvekTransformation::runMeshWork(const TarvekSecondary& entry, KelvoTransformation& secondary,
                                       KelvoScene& scene) {
  if (entry.meshWork) entry.meshWork(secondary, scene);
  else secondary.doOpenGLTransformOnScene(scene);
}

// --- Mesh pass -------------------------------------------------------------------

void TarvekTransformation::analyzeFace() {
  faceAnalyzer_ = std::make_unique<FaceAnalyzer>(analyzedFace());
  const FaceAnalyzer& face = *faceAnalyzer_;

  eyeLPos_ = face.eyeLPos();
  eyeRPos_ = face.eyeRPos();
  mouthPos_ = face.mouthPos();
  chinPos_ = face.chinPos();
  eyesDistance_ = face.eyesDistance();
  mouthDistance_ = face.mouthDistance();
  betweenEyes_ = face.betweenEyes();
  pointBetweenEyes_ = face.pointBetweenEyes();
  faceDirectionV_ = face.faceDirectionV();
  faceDirectionH_ = face.faceDirectionH();
  betweenMouthChin_ = face.betweenMouthChin();
  leftRatio_ = face.leftRatio();
  rightRatio_ = face.rightRatio();
  eyeRatio_ = 0.011f * eyesDistance_;
  deformRadius_ = face.mouthChinDistance() * 0.7f * 2.3f;
  originPos_ = mouthPos_ - vectorNormalize(faceDirectionV_) * (deformRadius_ / 2.5f);
}

TarvekTransformation::JowlRing TarvekTransformation::jowlRing(PointF origin, float deformRadius,
                                                              float eyesAngleDegrees, float eyesDistance,
                                                              float leftRatio, float rightRatio) {
  const float a = eyesAngleDegrees;
  const float e = 0.8f * eyesDistance;
  JowlRing ring;
  for (int i = 0; i < kRingPoints; ++i) {
    // From the left-side cheek (a + 180) through straight down (a + 270) to the
    // right-side cheek (a + 360).
    const float theta = a + 180.0f + static_cast<float>(i) * 180.0f / 17.0f;
    float r, c;
    if (theta < a + 270.0f) {
      r = Utils::mapValue(theta, a + 180.0f, a + 270.0f, e * leftRatio, deformRadius);
      c = a + 237.0f;
    } else {
      r = Utils::mapValue(theta, a + 360.0f, a + 270.0f, e * rightRatio, deformRadius);
      c = a + 303.0f;
    }
    const float f = 0.33f - 0.33f * std::abs(c - theta) / 57.0f;
    const PointF u = vectorFromAngle(theta / kDegrees);
    ring.startPoints[i] = origin + u * r;
    ring.endPoints[i] = ring.startPoints[i] + u * (f * r);
    ring.safePoints[i] = origin + u * (0.77f * r);
  }
  return ring;
}

std::vector<TarvekTransformation::WarpOp> TarvekTransformation::meshPlan() const {
  WarpPlan plan;
  const PointF P = pointBetweenEyes_, V = faceDirectionV_, H = faceDirectionH_;
  const PointF EL = eyeLPos_, ER = eyeRPos_;
  const float rL = leftRatio_, rR = rightRatio_, q = eyeRatio_;

  plan.setCurvePower(1.3f);
  plan.setNumSteps(5);
  // Cheeks.
  const PointF cheeks = P + V * 0.5f;
  const float cheekRadius = 0.6f * vectorLength(V);
  plan.stretchFromPoint(cheeks + H * (0.8f * rL), cheeks + H * (0.95f * rL), cheekRadius);
  plan.stretchFromPoint(cheeks - H * (0.8f * rR), cheeks - H * (0.95f * rR), cheekRadius);

  plan.setCurvePower(1.8f);
  // Around the eyes.
  const PointF AL = EL + H * (0.35f * rL);
  plan.dilateAtPoint(AL, 30.0f * q, 0.5f);
  plan.stretchFromPoint(AL, AL + H * (0.045f * rL), 50.0f * q);
  plan.stretchFromPoint(AL + V * 0.2f, AL + H * (0.045f * rL) + V * 0.2f, 60.0f * q);
  const PointF AR = ER - H * (0.35f * rR);
  plan.dilateAtPoint(AR, 30.0f * q, 0.5f);
  plan.stretchFromPoint(AR, AR - H * (0.045f * rR), 50.0f * q);
  plan.stretchFromPoint(AR + V * 0.2f, AR - H * (0.045f * rR) + V * 0.2f, 60.0f * q);
  // Temples.
  plan.dilateAtPoint(EL - V * 0.8f + H * (0.1f * rL), 65.0f * q, 0.4f);
  plan.dilateAtPoint(ER - V * 0.8f - H * (0.1f * rR), 65.0f * q, 0.4f);

  // Jowls.
  const PointF O = originPos_;
  const JowlRing ring =
      jowlRing(O, deformRadius_, vectorAngle(betweenEyes_) * kDegrees, eyesDistance_, rL, rR);
  plan.setCurvePower(1.0f);
  plan.setNumSteps(1);
  struct Factors {
    float alpha, beta;
  };
  const Factors passes[] = {{0.8f, 1.5f}, {2.32f, 2.25f}};
  const int passCount = hasOption(1) ? 2 : 1;
  for (int pass = 0; pass < passCount; ++pass) {
    const Factors f = passes[pass];
    for (int j = 0; j < 4; ++j) {
      for (int n = 0; n < kRingPoints; ++n) {
        const int k = j % 2 == 0 ? n : kRingPoints - 1 - n;
        const PointF S = ring.startPoints[k], E = ring.endPoints[k];
        const PointF D = E - S;
        const PointF S2 = S + D * f.alpha;
        const PointF E2 = E + D * f.beta;
        const float L = vectorLength(E2 - S2);
        // The ring's ends do not move (D = 0): their direction is NaN and the scene
        // skips such a stretch.
        const PointF unit = vectorNormalize(D);
        const PointF from = S2 + unit * (0.37f * static_cast<float>(j) * L / 4.0f);
        const PointF to = from + unit * (0.3f * L / 4.0f);
        plan.startCircleSafeZoneAtPoint(O, pointDistance(ring.safePoints[k], O));
        plan.stretchFromPoint(from, to, 0.8f * pointDistance(O, S));
        plan.stopCircleSafeZone();
      }
    }
  }
  // Nose.
  plan.dilateAtPoint(P + V * 0.5f, 30.0f * q, 0.5f);
  plan.dilateAtPoint(P, 40.0f * q, 0.6f);
  return plan.ops();
}

void TarvekTransformation::doOpenGLTransformOnScene(KelvoScene& scene) {
  analyzeFace();
  WarpPlan::apply(meshPlan(), scene);
  // Sibling effects that warp the same grid.
  if (!useOption() || !(option() == 2 || option() == 5 || option() == 6)) return;
  const std::optional<TarvekSecondary> entry = secondaryForOption(option());
  if (!entry) return;
  std::unique_ptr<KelvoTransformation> secondary = makeSecondary(*entry);
  if (!secondary) return;
  runMeshWork(*entry, *secondary, scene);
  // The ageing effect reworks the finished picture with what its mesh work found.
  if (option() == 2) optionalTransformation_ = std::move(secondary);
}

// --- Picture pass ----------------------------------------------------------------

std::vector<TarvekTransformation::Overlay> TarvekTransformation::chinOverlays() const {
  std::vector<Overlay> overlays;
  if (!faceAnalyzer_) return overlays;
  const float a = faceAnalyzer_->eyesAngle();
  const float de = eyesDistance_, Rd = deformRadius_;
  const auto add = [&overlays](Overlay o) {
    if (o.anchor.isFinite() && std::isfinite(o.angle) && !o.rect.isEmpty()) overlays.push_back(o);
  };
  const PointF chinAnchor = mouthPos_ + betweenMouthChin_ * 0.4f;
  const float w = 1.2f * de, h = 0.55f * Rd;
  add({QStringLiteral("double-chin.png"), chinAnchor, a, RectF(-w / 2.0f, -h, w, h), 1.0f});
  if (hasOption(1)) {
    const float t = 1.2f * Rd;
    float u = 2.8f * de;
    if (u / t > 2.0f) u = 2.0f * t;
    add({QStringLiteral("triple-chin.png"), chinAnchor, a,
         RectF(-u / 2.0f, 0.35f * vectorLength(betweenMouthChin_) - t, u, t), 0.9f});
  }
  const bool heavy = hasOption(1);
  const float f1 = heavy ? 1.9f : 1.6f, f2 = heavy ? 3.1f : 2.4f, f3 = heavy ? 1.3f : 0.9f;
  const PointF G = originPos_ + vectorNormalize(faceDirectionV_) * (f1 * Rd);
  const float J = f2 * de, K = f3 * Rd;
  add({QStringLiteral("chin-shadow.png"), G, a, RectF(-J / 2.0f, 0.0f, J, K), 0.25f});
  return overlays;
}

RectF TarvekTransformation::zoomSourceRect(SizeF size, float topSpace) {
  const float W = size.width, H = size.height;
  float N = 1.0f;
  // A top space of the whole picture or more leaves nothing to zoom into: near
  // 1.01 H the factor blows up, beyond it the picture would turn over.
  // Between those, the zoom neither shrinks the picture (a top space under the 1 %
  // margin would leave an empty band at the top) nor enlarges it more than twice (a
  // scalp ending low in the picture comes from markers far off).
  if (topSpace > 0.0f && topSpace < H) N = std::clamp(H / (H - topSpace + 0.01f * H), 1.0f, kMaxZoom);
  return RectF((W - N * W) / 2.0f, 0.0f, N * W, N * H);
}

Image TarvekTransformation::cropImage(const Image& image, SizeF withFinalSize, RectF withSrcImageRect) {
  const float w = withFinalSize.width, h = withFinalSize.height;
  if (!(w >= 1.0f && h >= 1.0f && w <= 32768.0f && h <= 32768.0f) || !withSrcImageRect.isFinite()) return Image();
  Canvas canvas(static_cast<int>(w), static_cast<int>(h), Canvas::Frame::YUp);
  canvas.drawImage(image.uprightBitmap(), withSrcImageRect);
  return Image(canvas.image(), ImageOrientation::Up, 1.0f);
}

Image TarvekTransformation::doImageTransformOnImage(const Image& image) {
  Image picture = image;
  float topSpace = 0.0f;
  const std::optional<TarvekSecondary> entry = useOption() ? secondaryForOption(option()) : std::nullopt;

  // Baldness and ugliness rework the incoming picture, with a fresh instance whose
  // mesh work on an empty scene only builds its face model.
  if (entry && (option() == 5 || option() == 6)) {
    if (std::unique_ptr<KelvoTransformation> secondary = makeSecondary(*entry)) {
      KelvoScene empty;
      runMeshWork(*entry, *secondary, empty);
      picture = secondary->doImageTransformOnImage(picture);
      if (option() == 5 && entry->topSpace) topSpace = entry->topSpace(*secondary);
      // What the sibling left out is this run's to tell.
      if (!secondary->notice().isEmpty()) setNotice(secondary->notice());
    }
  }

  const SizeF size = getImageSize();
  const int W = static_cast<int>(size.width), H = static_cast<int>(size.height);
  if (W <= 0 || H <= 0 || picture.isNull()) return picture;
  Canvas canvas(W, H, Canvas::Frame::YUp);
  canvas.drawImage(picture.uprightBitmap(), RectF(0.0f, 0.0f, size.width, size.height));
  canvas.setBlendMode(Canvas::BlendMode::Multiply);
  for (const Overlay& overlay : chinOverlays()) {
    const QImage art = BundlePicture::named(overlay.picture);
    if (art.isNull()) continue;
    canvas.save();
    canvas.translate(overlay.anchor.x, overlay.anchor.y);
    canvas.rotate(overlay.angle);
    canvas.setAlpha(overlay.alpha);
    canvas.drawImage(art, overlay.rect);
    canvas.restore();
  }
  picture = Image(canvas.image(), ImageOrientation::Up, 1.0f);

  if (hasOption(2) && optionalTransformation_) {
    picture = optionalTransformation_->doImageTransformOnImage(picture);
  } else if (hasOption(9) && entry) {
    if (std::unique_ptr<KelvoTransformation> moustache = makeSecondary(*entry))
      picture = moustache->doImageTransformOnImage(picture);
  }

  if (hasOption(5)) picture = cropImage(picture, size, zoomSourceRect(size, topSpace));
  return picture;
}
