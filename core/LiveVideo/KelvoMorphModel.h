// The live morph mesh for one view size: reads the morph definition (resource
// "transform.json") once, at creation, and on every startMorph() fits its enabled
// transforms to the face in the photo session, keeping the triangles of the last
// one: picture-side shapes (where the camera picture is sampled) and mesh-side
// shapes (where it is drawn), both in view pixels with the origin at the bottom left.
// A definition that cannot be read or parsed fits nothing and leaves the triangle
// lists empty; a transform that cannot be fitted safely (MorphPointsComputer::
// isUsable) is dropped at load, with a log line. Main thread only.
#pragma once

#include <QJsonArray>
#include <vector>

#include "core/LiveVideo/KelvoMorphTriangle.h"
#include "platform/Geometry.h"

class KelvoMorphModel {
 public:
  explicit KelvoMorphModel(SizeF size);

  SizeF size() const { return size_; }

  // Loads the definition; called by the constructor.
  void getMorphData();
  // Fits the definition for the current session face.
  void startMorph();
  // Fits each enabled transform of `definition`, in order.
  void doMorphOnVideo(const QJsonArray& definition);
  void doMorphWithSrcPoints(const std::vector<PointF>& srcPoints, const std::vector<PointF>& dstPoints,
                            const QJsonArray& srcTriangles, const QJsonArray& dstTriangles);
  // One triangle per index object ("a", "b", "c"), in order; every index must be
  // below the number of points (the load checks the definition's).
  static std::vector<KelvoMorphTriangle> getTrianglesForIndexes(const QJsonArray& indexes,
                                                                const std::vector<PointF>& points);

  const std::vector<KelvoMorphTriangle>& getSrcTriangles() const { return srcTriangles_; }
  const std::vector<KelvoMorphTriangle>& getDstTriangles() const { return dstTriangles_; }

 private:
  SizeF size_;
  QJsonArray definition_;
  std::vector<KelvoMorphTriangle> srcTriangles_;
  std::vector<KelvoMorphTriangle> dstTriangles_;
};
