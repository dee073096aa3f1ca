// The glamour effect: a slimmer nose, fuller lips, larger eyes and shaped brows in the
// mesh pass; in the picture pass the skin brightened inside a face mask, skin-coloured
// face sides, make-up, and a long-hair picture recoloured to the skin laid over the
// head, then a zoom that fits the hair. For option 13 it hosts the fattening effect:
// that effect's mesh work runs on the same scene after the glamour warps (with the
// step length they leave), its picture work on the glamour picture.
//
// Before a run set the hair picture (setHairPicture) and, for option 13, the maker of
// the fattening secondary. The mesh pass must run before the picture pass on the same
// instance. Geometry is in pixels, origin bottom left, y up; the picture pass works on
// a canvas of getFinalImageSize(), onto which the photo and its markers are scaled.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/MouthOpening.h"
#include "core/engine/RGBColor.h"
#include "core/engine/WarpPlan.h"
#include "platform/Canvas.h"
#include "platform/Geometry.h"

class RavelleTransformation : public KelvoTransformation {
 public:
  RavelleTransformation() = default;
  explicit RavelleTransformation(const Image& image) : KelvoTransformation(image) {}
  RavelleTransformation(const Image& image, int32_t option) : KelvoTransformation(image, option) {}
  ~RavelleTransformation() override;

  void doOpenGLTransformOnScene(KelvoScene& scene) override;
  Image doImageTransformOnImage(const Image& image) override;

  // The hair picture ("hair.png", or "hair_fat.png" for the fattened face) with the
  // face points and skin hues every caller gives with it. False, and nothing set,
  // when the picture is missing.
  bool setHairPicture(const QString& fileName);
  // The face points of the hair pictures: "eyeLPosX" ... "chinPosY", in their pixels.
  static QVariantMap hairPictureInfos();

  // Makes the bare fattening effect that option 13 runs as secondary (that effect is
  // the product's, above the engine). Without a maker option 13 runs none.
  using SecondaryMaker = std::function<std::unique_ptr<KelvoTransformation>()>;
  void setFatteningMaker(SecondaryMaker make) { fatteningMaker_ = std::move(make); }

  RGBColor additionalImageLeftHue() const { return additionalImageLeftHue_; }
  void setAdditionalImageLeftHue(RGBColor c) { additionalImageLeftHue_ = c; }
  RGBColor additionalImageRightHue() const { return additionalImageRightHue_; }
  void setAdditionalImageRightHue(RGBColor c) { additionalImageRightHue_ = c; }

  // The canvas of the picture pass: the working photo size of this device.
  static SizeF getFinalImageSize();
  // Skin colours beside the eyes (points in the image's pixels, y down): "rgbLeft.red" ...
  static QVariantMap extractHueInImage(const Image& image, PointF eyeLPos, PointF eyeRPos);
  // "face_mask.png" placed on a size canvas by its eyes (y up); transparent without it.
  static Image faceMaskForEyeLPos(PointF eyeLPos, PointF eyeRightPos, SizeF size);
  // Draws the image centred on the point, turned by angle (radians), scaled, mirrored
  // across when flip; the context's state is kept.
  static void drawImage(const QImage& image, PointF atPoint, Canvas& inContext, float scale, float angle, bool flip);
  static RGBColor rgbDataAddLuminosity(RGBColor color, int k);
  static RGBColor rgbDataSetSaturation(RGBColor color, int t);

  // --- The computations behind the passes, open for callers and tests -------------
  // The reference face the make-up pictures are drawn for, at this device's scale.
  static FaceAnalyzer referenceFace();
  // The open-mouth test's two sampling rectangles around the mouth (pixels, y down).
  static std::pair<RectF, RectF> teethDetectionRects(PointF mouth, float eyesDistance);
  // Teeth show: the bright inner sample is more than 80 above the lips around it, or
  // it is white (saturation at most kTeethSaturation) among coloured lips (at least
  // kLipsMoreSaturated more saturated) and kTeethBrighter brighter than them, or it has
  // the colour of teeth, ivory to white (red at most kTeethRedOverGreen above green,
  // green and blue at most kTeethGreenToBlue apart, and at least kTeethBright), kTeethBrighter brighter than
  // a coloured outer sample (at least kOuterSaturation): a wide smile's outer sample
  // falls on teeth and the dark behind them, not on lips. Or, in a soft, small or dim
  // photo, where the teeth blur into the lips and keep some of their red: red leads
  // green by at most kTeethRedShare of red in the inner sample and by kLipsRedderBy
  // more in the outer one, kTeethBrighter brighter (red's lead as a share of red does
  // not change with the light).
  static constexpr float kTeethSaturation = 0.15f, kLipsMoreSaturated = 0.08f, kOuterSaturation = 0.1f;
  static constexpr float kTeethRedShare = 0.24f, kLipsRedderBy = 0.15f;
  static constexpr int kTeethBrighter = 20, kTeethRedOverGreen = 25, kTeethGreenToBlue = 40, kTeethBright = 120;
  static bool mouthIsOpen(RGBColor color1, RGBColor color2);
  // Every scene call of the glamour warps for the face model held now (after the mesh
  // pass built it), without the secondary. An open mouth whose opening was found has
  // its lips filled outwards, away from it, so that its teeth stay as they are.
  std::vector<WarpPlan::Op> meshPlan(bool mouthOpen, const MouthOpening& opening = {}) const;
  // How far each lip's outer edge is taken to lie from the opening, and how far the
  // fuller lips grow outwards (eye distances).
  static constexpr float kUpperLip = 0.1f, kLowerLip = 0.12f, kLipGrowth = 0.035f, kLipReach = 0.08f;

  // How the skin of mean brightness a1 is brightened: by 170 - a1, at most 50 and at
  // most a quarter of a1; none from 170 on.
  struct Brightening {
    int luminosity = 0;
    float contrast = 0;
    int saturation = 0;
  };
  static std::optional<Brightening> skinBrightening(int a1);
  // (red + green + blue) / 3 of each, then their mean, all in integers.
  static int skinBrightness(RGBColor left, RGBColor right);
  // The hair's target colours from the brightened skin colours and their brightness.
  static std::pair<RGBColor, RGBColor> hairColours(RGBColor skinLeft, RGBColor skinRight, int brightness);

  // The hair picture on the canvas: its scale, the eye-line turn of the make-up, the
  // mean turn of the hair, the vertical scale of the face sides, the make-up scale,
  // and the height of the line 55 pixels below the hair picture's top.
  struct HairPlacement {
    float sigma = 0, phi = 0, theta = 0, sidesScaleY = 0, makeupScale = 0, topLine = 0;
  };
  // face: the user's face on the canvas; hair: the hair picture's face model.
  static HairPlacement hairPlacement(const FaceAnalyzer& face, const FaceAnalyzer& hair, float hairPixelHeight);
  // The rectangle the canvas is drawn into again to bring the hair's top line to the
  // canvas top, enlarging twice at most; none unless the line lies strictly inside
  // the canvas.
  static std::optional<RectF> zoomRect(SizeF canvas, float topLine);

  // One make-up picture: where its centre goes, mirrored or not, how it is blended.
  struct MakeupStroke {
    QString picture;
    PointF at;
    bool flip = false;
    Canvas::BlendMode mode = Canvas::BlendMode::Normal;
    float alpha = 1;
    bool onLips = false;  // both lips, drawn closed: an open mouth parts it
  };
  // The row of "makeup_mouth.png" along which its lips meet.
  static constexpr float kLipsPartingRow = 41.0f;
  // The make-up in drawing order. beautyMarkOnH puts the beauty mark beside the mouth
  // towards +H (the picture's left), as a random draw % 10 below 5 does; else towards -H.
  static std::vector<MakeupStroke> makeupPlan(const FaceAnalyzer& face, bool beautyMarkOnH);

  // Filled by the mesh pass.
  const FaceAnalyzer* frontFaceAnalyser() const { return frontFaceAnalyser_.get(); }
  RectF teethDetectionRect1() const { return teethDetectionRect1_; }
  RectF teethDetectionRect2() const { return teethDetectionRect2_; }
  RGBColor color1() const { return color1_; }
  RGBColor color2() const { return color2_; }
  bool mouthOpen() const { return mouthOpen_; }
  // The open mouth's opening in the photo (closed for a closed mouth).
  const MouthOpening& opening() const { return opening_; }
  const KelvoTransformation* optionalTransformation() const { return optionalTransformation_.get(); }
  // Filled by the picture pass.
  const FaceAnalyzer* backFaceAnalyser() const { return backFaceAnalyser_.get(); }
  const FaceAnalyzer* baseFaceAnalyser() const { return baseFaceAnalyser_.get(); }

 private:
  bool hasOption13() const { return useOption() && option() == 13; }
  // The photo whose pixels the open-mouth test reads.
  Image samplingPhoto() const;
  static void drawPartedLips(Canvas& canvas, const QImage& lips, const MakeupStroke& stroke,
                             const MouthOpening& opening, float scale, float angle, float toCanvasX, float toCanvasY);
  void drawFaceSides(Canvas& canvas, const FaceAnalyzer& face, const HairPlacement& at, RGBColor left,
                     RGBColor right) const;
  void drawHair(Canvas& canvas, const FaceAnalyzer& face, const HairPlacement& at, RGBColor left,
                RGBColor right) const;

  std::unique_ptr<FaceAnalyzer> frontFaceAnalyser_;
  std::unique_ptr<FaceAnalyzer> backFaceAnalyser_;
  std::unique_ptr<FaceAnalyzer> baseFaceAnalyser_;
  std::unique_ptr<KelvoTransformation> optionalTransformation_;
  SecondaryMaker fatteningMaker_;
  RGBColor additionalImageLeftHue_;
  RGBColor additionalImageRightHue_;
  RectF teethDetectionRect1_, teethDetectionRect2_;
  RGBColor color1_, color2_;
  bool mouthOpen_ = false;
  MouthOpening opening_;
};
