// The face blend: pastes the user's face into another person's photo. The mesh pass
// widens the user's eyes a little; the picture pass draws the other photo, evens the
// lighting of the user's face and recolours its skin to the other person's (each
// face's skin measured over the whole face, FaceSkinSampler; teeth, eyes and hair
// keep their own colour, SkinToneTransfer), aligns it on the other face by the eyes,
// mouth and chin, and paints it through a face-shaped mask, so that outside the mask
// the other photo shows unchanged.
//
// Set the other photo (setAdditionalImage) and both faces' points before a run:
// "front" is the user's face in this transformation's photo, "back" the other
// person's in the other photo, each in its own photo's pixels, y down. The mesh pass
// must run before the picture pass on the same instance. The result has the size
// getFinalImageSize(); the user's photo is stretched to it, markers included.
#pragma once

#include <QImage>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/RGBColor.h"
#include "core/engine/WarpPlan.h"
#include "platform/Geometry.h"

class KaplinTransformation : public KelvoTransformation {
 public:
  KaplinTransformation() = default;
  explicit KaplinTransformation(const Image& image) : KelvoTransformation(image) {}
  ~KaplinTransformation() override;

  void doOpenGLTransformOnScene(KelvoScene& scene) override;
  Image doImageTransformOnImage(const Image& image) override;

  // "eyeLPosX", "eyeLPosY", "eyeRPosX", ..., "chinPosY" (numbers); other keys ignored.
  const QVariantMap& frontFaceInfos() const { return frontFaceInfos_; }
  void setFrontFaceInfos(const QVariantMap& infos) { frontFaceInfos_ = infos; }
  const QVariantMap& backFaceInfos() const { return backFaceInfos_; }
  void setBackFaceInfos(const QVariantMap& infos) { backFaceInfos_ = infos; }

  // The canvas of the picture pass: the working photo size of this device.
  static SizeF getFinalImageSize();
  // Skin colours beside the eyes (points in the image's pixels, y down): "rgbLeft.red" ...
  static QVariantMap extractHueInImage(const Image& image, PointF eyeLPos, PointF eyeRPos);
  // "mask_kaplin.png" placed by the other face's eyes and mouth (y up) as an image
  // mask of the final size: black shows the pasted face, white hides it. All white
  // without the picture.
  static Image createMaskImageForBaseEyeL(PointF baseEyeL, PointF baseEyeR, PointF baseMouth);

  // --- The computations behind the passes, open for callers and tests -------------
  // The eye widening for the face model held now (after the mesh pass built it).
  std::vector<WarpPlan::Op> meshPlan() const;

  // The contrast change that evens a face lit more unevenly than the other photo's:
  // none when the user's face is not the more unevenly lit of the two.
  struct LightingMatch {
    float contrast = 0;
    int medianLuminosity = 0, minLum = 0, maxLum = 0;
  };
  static std::optional<LightingMatch> lightingMatch(RGBColor backLeft, RGBColor backRight, RGBColor frontLeft,
                                                    RGBColor frontRight);
  // True when either skin colour is strongly coloured enough to cap the saturation.
  static bool needsSaturationLimit(RGBColor frontLeft, RGBColor frontRight);

  // How the user's face is laid on the other one, both models on the canvas (y up).
  struct Alignment {
    float sx = 0, sy = 0, theta = 0;
  };
  static Alignment alignment(const FaceAnalyzer& back, const FaceAnalyzer& front);
  // The part of a face's photo (its own pixels, y down) that the mask can show, around
  // the eyes and the chin with a margin: where teeth, eyes and hair are told from skin.
  static RectF pastedArea(const FaceAnalyzer& face);
  // The mouth the mask is shaped to: the other person's, or lower where the user's
  // mouth lies lower relative to the eyes.
  static PointF maskMouth(const FaceAnalyzer& back, const FaceAnalyzer& front, float sy);

  // Filled by the passes.
  const FaceAnalyzer* frontFaceAnalyzer() const { return frontFaceAnalyzer_.get(); }
  const FaceAnalyzer* backFaceAnalyzer() const { return backFaceAnalyzer_.get(); }

 private:
  std::unique_ptr<FaceAnalyzer> frontFaceAnalyzer_;
  std::unique_ptr<FaceAnalyzer> backFaceAnalyzer_;
  QVariantMap frontFaceInfos_;
  QVariantMap backFaceInfos_;
};
