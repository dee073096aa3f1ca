// The product's own effect: fattens the face. The mesh pass puffs the cheeks, the
// eyes, the temples and the nose and pushes a ring of jowl points outwards below
// the mouth; the picture pass multiplies a double chin (and for option 1 a triple
// chin) and a chin shadow onto the rendered picture. Options 2, 5, 6 and 9 chain a
// sibling effect found through secondaryForOption() (the built-in ones are listed in
// TarvekSecondaries); an option without one gives the main effect.
//
// The mesh pass must run before the picture pass on the same instance: it builds
// the face model the picture pass places its overlays with. All geometry is in
// pixels of the working photo, origin bottom left, y up.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/WarpPlan.h"
#include "platform/Geometry.h"

class KelvoScene;

// How a sibling effect plugs into the fattening host for one option. The host
// decides where in its passes the secondary works (by option); the entry says how
// to make and drive that effect.
struct TarvekSecondary {
  // A bare instance (made as with plain init).
  std::function<std::unique_ptr<KelvoTransformation>()> make;
  // The mesh work on a scene; empty means doOpenGLTransformOnScene.
  std::function<void(KelvoTransformation& secondary, KelvoScene& scene)> meshWork;
  // Settings beyond the host's option, photo size and session copy; runs after them.
  std::function<void(KelvoTransformation& secondary, const KelvoTransformation& host)> configure;
  // Read after the picture work: the space above the head to zoom out of the frame.
  std::function<float(const KelvoTransformation& secondary)> topSpace;
};

class TarvekTransformation : public KelvoTransformation {
 public:
  static constexpr int kRingPoints = 18;

  TarvekTransformation() = default;
  explicit TarvekTransformation(const Image& image) : KelvoTransformation(image) {}
  TarvekTransformation(const Image& image, int32_t option) : KelvoTransformation(image, option) {}
  ~TarvekTransformation() override;

  void doOpenGLTransformOnScene(KelvoScene& scene) override;
  Image doImageTransformOnImage(const Image& image) override;

  // A withFinalSize canvas (scale 1, y up) with the image drawn scaled into the
  // source rectangle. A size that gives no pixel, or a rectangle that is not
  // finite, gives a null image.
  static Image cropImage(const Image& image, SizeF withFinalSize, RectF withSrcImageRect);

  // --- Sibling effects ----------------------------------------------------------
  // The effect registered for an option, if any. Safe from any thread.
  static std::optional<TarvekSecondary> secondaryForOption(int32_t option);
  // Registers (or, with an entry without `make`, removes) the effect of an option.
  static void setSecondaryForOption(int32_t option, TarvekSecondary secondary);
  // Back to the built-in effects (TarvekSecondaries), after a test replaced some.
  static void resetSecondaries();
  // The glamour effect that hosts this one for a filter option (13): with the hair of
  // the fattened face, and this effect as its secondary.
  static std::shared_ptr<KelvoTransformation> glamourHost(const Image& photo, int32_t option);

  // --- The computations behind the passes, open for callers and tests -----------
  // One call the mesh pass makes on the scene.
  using WarpOp = WarpPlan::Op;
  struct JowlRing {
    std::array<PointF, kRingPoints> startPoints, endPoints, safePoints;
  };
  // The ring of step 8 around `origin` (eye-line angle in degrees).
  static JowlRing jowlRing(PointF origin, float deformRadius, float eyesAngleDegrees, float eyesDistance,
                           float leftRatio, float rightRatio);
  // Every scene call of the mesh pass for the face model held now (after
  // analyzeFace), without the secondaries.
  std::vector<WarpOp> meshPlan() const;
  // Step 1: builds the face model from the session's placed markers and the photo
  // size, and copies its measures.
  void analyzeFace();

  // A chin picture placed on the canvas: origin moved to `anchor`, rotated by
  // `angle` (radians), drawn upright into `rect`, multiplied with `alpha`.
  struct Overlay {
    QString picture;
    PointF anchor;
    float angle = 0;
    RectF rect;
    float alpha = 1;
  };
  // The chin pictures for the face model held now, in drawing order. Overlays
  // whose placement is not finite or has no area (degenerate markers) are left out.
  std::vector<Overlay> chinOverlays() const;
  // The source rectangle of the zoom crop that pushes `topSpace` pixels above the
  // head out of a picture of `size`, keeping a margin of 1 % of the height, between
  // 1 and kMaxZoom times. A top space that is not between 0 and the height gives no
  // zoom.
  static constexpr float kMaxZoom = 2.0f;
  static RectF zoomSourceRect(SizeF size, float topSpace);

  // Face model fields, filled by the mesh pass.
  const FaceAnalyzer* faceAnalyzer() const { return faceAnalyzer_.get(); }
  PointF eyeLPos() const { return eyeLPos_; }
  PointF eyeRPos() const { return eyeRPos_; }
  PointF mouthPos() const { return mouthPos_; }
  PointF chinPos() const { return chinPos_; }
  float eyesDistance() const { return eyesDistance_; }
  float mouthDistance() const { return mouthDistance_; }
  PointF betweenEyes() const { return betweenEyes_; }
  PointF pointBetweenEyes() const { return pointBetweenEyes_; }
  PointF faceDirectionV() const { return faceDirectionV_; }
  PointF faceDirectionH() const { return faceDirectionH_; }
  PointF betweenMouthChin() const { return betweenMouthChin_; }
  float leftRatio() const { return leftRatio_; }
  float rightRatio() const { return rightRatio_; }
  float eyeRatio() const { return eyeRatio_; }
  float deformRadius() const { return deformRadius_; }
  PointF originPos() const { return originPos_; }
  const KelvoTransformation* optionalTransformation() const { return optionalTransformation_.get(); }

 private:
  bool hasOption(int32_t n) const { return useOption() && option() == n; }
  // A secondary set up for this host, or nullptr when none is registered.
  std::unique_ptr<KelvoTransformation> makeSecondary(const TarvekSecondary& entry) const;
  static void runMeshWork(const TarvekSecondary& entry, KelvoTransformation& secondary, KelvoScene& scene);

  std::unique_ptr<FaceAnalyzer> faceAnalyzer_;
  PointF eyeLPos_, eyeRPos_, mouthPos_, chinPos_;
  float eyesDistance_ = 0, mouthDistance_ = 0;
  PointF betweenEyes_, pointBetweenEyes_, faceDirectionV_, faceDirectionH_, betweenMouthChin_;
  float leftRatio_ = 0, rightRatio_ = 0;
  float eyeRatio_ = 0;
  float deformRadius_ = 0;
  PointF originPos_;
  std::unique_ptr<KelvoTransformation> optionalTransformation_;
};
