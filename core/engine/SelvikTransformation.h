// The ageing effect. The mesh pass makes the skin sag: jowls beside the chin, bags
// under the eyes (on its own only), lines around the mouth, crow's feet and drooping
// temples. The picture pass measures the skin above and below the eyes, whitens the
// hair (HairExtractor, KelvoHairTransformation), multiplies eight wrinkle pictures,
// recoloured to the skin, onto the face and takes 60 % of the colour out of the whole
// picture. It runs on its own, or as the secondary of the fattening effect for
// option 2 (its mesh work on the host's scene, then its picture work on the host's
// finished picture, with the same instance).
//
// The mesh pass must run before the picture pass on the same instance: it builds the
// face model the picture pass places its pictures with. The face model is in pixels
// of the working photo, origin bottom left, y up; the skin sampling rectangles are in
// the markers' frame (origin top left, y down).
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "core/engine/KelvoTransformation.h"
#include "core/engine/RGBColor.h"
#include "core/engine/WarpPlan.h"
#include "platform/Geometry.h"

class Canvas;
class KelvoScene;

class SelvikTransformation : public KelvoTransformation {
 public:
  SelvikTransformation() = default;
  explicit SelvikTransformation(const Image& image) : KelvoTransformation(image) {}
  SelvikTransformation(const Image& image, int32_t option) : KelvoTransformation(image, option) {}

  void doOpenGLTransformOnScene(KelvoScene& scene) override;
  Image doImageTransformOnImage(const Image& image) override;

  // The picture pass is these three steps in this order.
  // Fills the skin samples from the picture.
  void extractHueInImage(const Image& image);
  // The picture with its hair found, greyed and lightened (unchanged without hair).
  Image whitenHair(const Image& image) const;
  // The wrinkle pictures multiplied onto the picture, then 60 % of its colour taken out.
  Image drawWrinkles(const Image& image) const;
  // Recolours a wrinkle picture to the skin (made for skin of brightness 190; with
  // lightenOnly it only gets lighter) and draws it with drawImage. side 0 takes the
  // left skin, 1 the right, 2 both across. A null picture draws nothing.
  void drawImageWithLuminosity(const QImage& picture, float withScale, SizeF anchorPoint, Canvas& inContext,
                               bool darkenOnly, bool lightenOnly, int side, int luminosityLeft,
                               int luminosityRight) const;
  // Draws a picture sized to the face (wrinkleRect) at the canvas's current origin.
  void drawImage(const QImage& picture, float withScale, SizeF anchorPoint, Canvas& inContext) const;
  // Pulls every pixel's colour bytes towards their grey by `value`, alpha untouched.
  static void desaturateContext(QImage& context, float value);

  // --- The computations behind the passes, open for callers and tests -----------
  // Builds the face model from the session's markers and the photo size.
  void analyzeFace();
  // Every scene call of the mesh pass for the face model held now.
  std::vector<WarpPlan::Op> meshPlan() const;

  // One wrinkle picture as the picture pass draws it.
  struct Wrinkle {
    QString picture;
    PointF point;  // where the origin goes (face model frame)
    float scale;   // width in eye distances
    SizeF anchor;  // from the picture's bottom-left corner, in picture sizes
    int side;
    int luminosityLeft, luminosityRight;  // the picture's own mean lightness of each half
  };
  // The eight pictures for the face model and option held now, in drawing order.
  std::vector<Wrinkle> wrinkles() const;
  // Where drawImage puts a picture of this pixel size, relative to the origin: the
  // width is scale eye distances and the height follows the picture's proportions
  // with the eye-to-mouth distance as its vertical unit.
  RectF wrinkleRect(QSize pictureSize, float withScale, SizeF anchorPoint) const;

  // Face model, filled by the mesh pass.
  PointF eyeLPos() const { return eyeLPos_; }
  PointF eyeRPos() const { return eyeRPos_; }
  PointF mouthPos() const { return mouthPos_; }
  PointF chinPos() const { return chinPos_; }
  PointF betweenEyes() const { return betweenEyes_; }
  float eyesDistance() const { return eyesDistance_; }
  float eyesAngle() const { return eyesAngle_; }
  PointF pointBetweenEyes() const { return pointBetweenEyes_; }
  PointF faceDirectionV() const { return faceDirectionV_; }
  float mouthDistance() const { return mouthDistance_; }
  float chinMouthDistance() const { return chinMouthDistance_; }

  // Skin samples, filled by extractHueInImage.
  RGBColor rgbLeft() const { return rgbLeft_; }
  RGBColor rgbRight() const { return rgbRight_; }
  int leftLuminosity() const { return leftLuminosity_; }
  int rightLuminosity() const { return rightLuminosity_; }
  bool foreheadHair() const { return foreheadHair_; }
  RectF hueFrameLeft() const { return hueFrameLeft_; }
  RectF hueFrameRight() const { return hueFrameRight_; }
  RectF hueFrameLeftDown() const { return hueFrameLeftDown_; }
  RectF hueFrameRightDown() const { return hueFrameRightDown_; }
  RectF leftSideRect() const { return hueFrameLeft_; }
  RectF rightSideRect() const { return hueFrameRight_; }
  RectF leftSideRectDown() const { return hueFrameLeftDown_; }
  RectF rightSideRectDown() const { return hueFrameRightDown_; }

 private:
  bool hasOption(int32_t n) const { return useOption() && option() == n; }

  PointF eyeLPos_, eyeRPos_, mouthPos_, chinPos_;
  PointF betweenEyes_;
  float eyesDistance_ = 0.0f;
  float eyesAngle_ = 0.0f;
  PointF pointBetweenEyes_;
  PointF faceDirectionV_;
  float mouthDistance_ = 0.0f;
  float chinMouthDistance_ = 0.0f;

  RGBColor rgbLeft_, rgbRight_;
  int leftLuminosity_ = 0, rightLuminosity_ = 0;
  bool foreheadHair_ = false;
  RectF hueFrameLeft_, hueFrameRight_, hueFrameLeftDown_, hueFrameRightDown_;
};
