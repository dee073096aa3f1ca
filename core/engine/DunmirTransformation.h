// The baldness effect, run by the fattening host for one filter: the mesh pass pulls
// the space above the head down over the hair while a safe zone keeps the face; the
// picture pass paints a bald scalp over the head, recoloured to the person's skin,
// mirrored to the side the light comes from and clipped by a mask that leaves the face
// itself untouched; the dome's outline fades into the backdrop and hair around it
// (SoftOutline), and a fringe left below the scalp is painted over first (FringeCover).
// baldTopSpace, read by the host afterwards, is the room left above the scalp, which
// the host zooms out of the frame.
//
// A head under a hat is left alone, and the run's notice (kHatNotice) says so.
//
// It needs the ears and eyebrows besides the eyes; markers that give no geometry
// (ears at one point, lines without a crossing) warp nothing, draw nothing and leave
// no top space. The mesh pass builds what the picture pass reads, so it runs first.
// Geometry in pixels of the working photo, origin bottom left, y up.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/RGBColor.h"
#include "core/engine/WarpPlan.h"
#include "platform/Geometry.h"

class Canvas;
class KelvoScene;

class DunmirTransformation : public KelvoTransformation {
 public:
  // The notice of a run that left a head under a hat as it was.
  static constexpr const char* kHatNotice = "bald hat";

  DunmirTransformation() = default;

  void doOpenGLTransformOnScene(KelvoScene& scene) override;
  Image doImageTransformOnImage(const Image& image) override;
  // Samples the skin on the forehead and the upper cheeks: rgbLeft, rgbRight,
  // luminosity and isShadowRight.
  void extractHueInImage(const Image& image);
  // Whether a hat covers the head in this photo (HatDetector): the head is then
  // neither warped nor painted bald. Needs the face model.
  bool hatCoversHead(const Image& photo);

  float baldTopSpace() const { return baldTopSpace_; }
  void setBaldTopSpace(float space) { baldTopSpace_ = space; }

  const FaceAnalyzer* faceAnalyzer() const { return faceAnalyzer_ ? &*faceAnalyzer_ : nullptr; }
  PointF betweenEyes() const { return betweenEyes_; }
  PointF baldOriginPoint() const { return geometry_.origin; }
  float baldWidth() const { return geometry_.width; }
  float baldHeight() const { return geometry_.height; }
  float xOffset() const { return geometry_.xOffset; }
  RGBColor rgbLeft() const { return rgbLeft_; }
  RGBColor rgbRight() const { return rgbRight_; }
  int luminosity() const { return luminosity_; }
  bool isShadowRight() const { return isShadowRight_; }

  // --- The computations behind the passes, open for callers and tests -----------
  // The head's frame and the scalp's size, from a face model with ears and eyebrows.
  struct Geometry {
    bool valid = false;  // false when the markers give no finite geometry
    PointF origin;       // O: on the eye line below the left-side ear
    PointF cross;        // X: on the ear line below the left-side eye
    float r = 0;         // |P - X| / e, with P 0.18 e below the left-side eye
    bool low = false;    // X lies below P
    float width = 0, height = 0;
    float gapLeft = 0, gapRight = 0;  // from each eye to its ear, along the ear line
    float rhoLeft = 0, rhoRight = 0;
    float xOffset = 0;
  };
  static Geometry geometryFor(const FaceAnalyzer& face);
  // Builds the face model from the session's markers and the photo size.
  void analyzeFace();
  // Every scene call of the mesh pass for the face model held now.
  std::vector<WarpPlan::Op> meshPlan() const;

  // The four skin samples, in the picture's top-down pixels.
  struct SkinRects {
    RectF foreheadLeft, foreheadRight, cheekLeft, cheekRight;
  };
  SkinRects skinRects() const;
  // The scalp picture for a skin luminosity, and the colours its halves were painted with.
  static QString scalpPictureFor(int luminosity);
  static std::pair<RGBColor, RGBColor> scalpReferenceFor(const QString& picture);
  // How the scalp is laid: origin moved to `origin`, turned by `angle`, mirrored about
  // the picture's middle when `mirrored`; the picture drawn into `pictureRect`, clipped
  // by the mask in `maskRect` (for a mask of that aspect, height / width).
  struct Placement {
    PointF origin;
    float angle = 0;
    bool mirrored = false;
    RectF pictureRect, maskRect;
  };
  Placement scalpPlacement(float maskAspect) const;
  // The picture height minus the scalp's top (negative when the top is above the picture).
  float topSpace() const;
  // The recoloured scalp as the picture pass lays it over the picture: upright, the
  // picture's size, transparent where it does not reach. Uses the skin colours held
  // now (as the picture pass leaves them); null without a geometry, a scalp picture or
  // the mask.
  QImage scalpLayer() const;

 private:
  // Lays the recoloured scalp over a canvas of the picture's size (y up); false when
  // there is none to lay.
  bool drawScalp(Canvas& canvas) const;

  std::optional<FaceAnalyzer> faceAnalyzer_;
  PointF betweenEyes_;
  Geometry geometry_;
  RGBColor rgbLeft_, rgbRight_;
  int luminosity_ = 0;
  bool isShadowRight_ = false;
  float baldTopSpace_ = 0;
};
