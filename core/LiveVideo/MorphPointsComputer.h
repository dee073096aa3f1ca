// Fits one transform of the live morph definition onto the face held in the photo
// session: the reference face's anchor goes onto the user's, the definition is
// scaled by the ratio of the chosen face measures and turned by the difference of
// the eye-line angles; points on a corner of the 320 x 480 reference frame stay on
// the view's corners. One computer per fitting; main thread (it reads the session).
//
// A transform object holds "srcUserKeyPoints" (the reference face's markers),
// "srcTransformationKeyPoints" (where the picture is sampled),
// "dstTransformationKeyPoints" (where it is drawn, point i for point i),
// "srcTriangles" (index triples into both lists), "scaleX"/"scaleY" (measure names)
// and "anchorX"/"anchorY" (point names). isUsable() says whether a transform can be
// fitted without reading outside its lists; the fitting assumes it can.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "platform/AffineTransform.h"
#include "platform/Geometry.h"

class FaceAnalyzer;

class MorphPointsComputer {
 public:
  // The frame the definition is drawn in.
  static constexpr SizeF kReferenceSize{320.0f, 480.0f};

  // Fills the point and triangle lists for a view of `size` pixels.
  void computeTransformation(const QJsonObject& transform, SizeF size);

  // ("x", "y") of a point or marker object; a missing number reads 0.
  static PointF pointFromDictionary(const QJsonObject& object);
  // (p.x, s.height - p.y).
  static PointF convertPointToOpenGL(PointF p, SizeF fromSize);
  static bool isCorner(PointF p, SizeF baseImageSize);
  // A corner of the base size becomes the same corner of the image size; any other
  // point is returned as it is.
  static PointF convertCornersPoints(PointF p, SizeF baseImageSize, SizeF imageSize);
  static PointF transformePoint(PointF p, const AffineTransform& withMatrix, PointF offset);
  // User measure / reference measure for a scale name; 1 for a name without measure.
  static float getScaleForSetting(const QString& setting, const FaceAnalyzer& userFaceAnalyser,
                                  const FaceAnalyzer& srcFaceAnalyser);
  // (x of the point named `settingX`, y of the one named `settingY`); 0 for a
  // coordinate whose name is unknown.
  static PointF getPointForSettingX(const QString& settingX, const QString& settingY,
                                    const FaceAnalyzer& faceAnalyser);

  // False, with the reason, for a value that is not a transform object, a mesh-side
  // list shorter than the picture-side one, or a triangle that is not an object or
  // names a point outside the picture-side list.
  static bool isUsable(const QJsonValue& transform, QString* reason = nullptr);

  const std::vector<PointF>& getSrcPoints() const { return srcPoints_; }
  const std::vector<PointF>& getDstPoints() const { return dstPoints_; }
  const QJsonArray& getSrcTriangles() const { return srcTriangles_; }
  const QJsonArray& getDstTriangles() const { return dstTriangles_; }

 private:
  std::vector<PointF> srcPoints_;
  std::vector<PointF> dstPoints_;
  QJsonArray srcTriangles_;
  QJsonArray dstTriangles_;
};
