// The ugliness effect: the mesh pass pulls the eyes towards the nose, swells the
// nose, brows and cheeks, turns the mouth corners down (or, in the alternate variant,
// up) and lifts the chin; the picture pass multiplies dark circles, pimples, wrinkles
// and blotches onto the face, fainter on bright skin.
//
// As a primary its variant alternates from run to run through the user default
// "zorvanTransformationVersion"; as the fattening host's secondary for one filter it
// always takes the first variant without the chin lift, and moves some overlays
// outwards onto the fattened face. The pimples' side is a chance choice of the
// transformation's random source. The mesh pass builds the face model the picture
// pass reads, so it runs first. Geometry in pixels of the working photo, y up.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/WarpPlan.h"
#include "platform/Canvas.h"
#include "platform/Geometry.h"

class KelvoScene;
class RawImage;

class ZorvanTransformation : public KelvoTransformation {
 public:
  static constexpr const char* kVersionKey = "zorvanTransformationVersion";

  ZorvanTransformation() = default;
  explicit ZorvanTransformation(const Image& image) : KelvoTransformation(image) {}

  // The randomised mesh pass (the variant alternates).
  void doOpenGLTransformOnScene(KelvoScene& scene) override;
  // With useRandom false: the first variant, and the user default is left alone.
  void doOpenGLTransformOnScene(KelvoScene& scene, bool useRandom);
  Image doImageTransformOnImage(const Image& image) override;

  // --- The computations behind the passes, open for callers and tests -----------
  // Builds the face model from the session's markers and the photo size.
  void analyzeFace();
  const FaceAnalyzer* face() const { return face_ ? &*face_ : nullptr; }
  // The variant of a randomised run: reads and advances the user default.
  static int nextVersion();
  // Every scene call of the mesh pass for this variant.
  std::vector<WarpPlan::Op> meshPlan(int variant) const;

  // One overlay: the picture's centre at `position`, `width` wide, turned with the eye
  // line and multiplied.
  struct Overlay {
    QString picture;
    PointF position;
    float width = 0;
  };
  // The thirteen overlays in drawing order; side is +1 or -1.
  std::vector<Overlay> overlays(int side) const;
  // +1 for an even number, -1 for an odd one.
  static int sideFor(uint32_t randomNumber) { return randomNumber % 2 == 0 ? 1 : -1; }
  // Over bright skin (mean lightness above 150) an overlay is drawn fainter.
  static float overlayAlpha(int luminosity);
  // On a low-contrast face (below 140) the pimple picture is the desaturated one.
  static QString pictureFor(const QString& picture, int contrast);
  // The areas measured for one overlay of the given drawn size, in the picture's
  // top-down pixels: the luminosity rectangle (as large as the overlay, its top edge
  // on the overlay's lower edge), and the contrast square below the left-side eye.
  RectF luminosityRect(PointF position, float width, float height) const;
  RectF contrastRect() const;
  // Draws one overlay: its alpha from the lightness under it and, for the pimple, its
  // picture from the eye area's contrast, both measured on baseImage (a reduced copy).
  void drawImage(const QString& picture, Canvas& inContext, PointF position, float angle, float width,
                 Canvas::BlendMode blendMode, const RawImage& baseImage) const;

 private:
  bool isFilterSecondary() const { return useOption() && option() == 6; }

  std::optional<FaceAnalyzer> face_;
};
