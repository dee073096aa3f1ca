#include "core/LiveVideo/LiveFaceGeometry.h"

#include <cfloat>
#include <cmath>

#include "platform/DeviceProfile.h"

namespace {
bool isTablet() { return DeviceProfile::current().isTablet(); }

bool canBeFollowed(const FaceFeature& f) { return f.leftEyePosition && f.rightEyePosition && f.mouthPosition; }
}  // namespace

PointF LiveFaceGeometry::targetCentre() { return isTablet() ? PointF(384.0f, 495.0f) : PointF(160.0f, 240.0f); }

float LiveFaceGeometry::referenceEyeDistance() { return isTablet() ? 180.0f : 110.0f; }

std::optional<FaceFeature> LiveFaceGeometry::mostCenteredFeature(const std::vector<FaceFeature>& features,
                                                                 RectF forVideoBox) {
  const PointF centre(forVideoBox.width() / 2.0f, forVideoBox.height() / 2.0f);
  std::optional<FaceFeature> best;
  float bestDistance = FLT_MAX;
  for (const FaceFeature& f : features) {
    if (!canBeFollowed(f)) continue;
    const float d =
        distanceBetweenPoint(barycentreForPointsA(*f.leftEyePosition, *f.rightEyePosition, *f.mouthPosition), centre);
    if (d < bestDistance) {
      bestDistance = d;
      best = f;
    }
  }
  return best;
}

float LiveFaceGeometry::distanceBetweenPoint(PointF a, PointF andPoint) {
  const float dx = andPoint.x - a.x;
  const float dy = andPoint.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

PointF LiveFaceGeometry::barycentreForPointsA(PointF a, PointF b, PointF c) {
  return PointF((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f);
}

bool LiveFaceGeometry::point(PointF a, PointF isCloseToPoint, float tolerance) {
  return distanceBetweenPoint(a, isCloseToPoint) < tolerance;
}

bool LiveFaceGeometry::isFaceWellPlacedForLeftEye(PointF leftEye, PointF rightEye, PointF mouth) {
  const PointF centre = barycentreForPointsA(leftEye, rightEye, mouth);
  const float eyes = distanceBetweenPoint(leftEye, rightEye);
  return point(centre, targetCentre(), kPlacementTolerance) &&
         std::fabs(referenceEyeDistance() - eyes) < kEyeDistanceTolerance;
}

PointF LiveFaceGeometry::viewPointForBufferPoint(PointF p, SizeF bufferSize, SizeF viewPoints) {
  // Buffer x runs along the view's height and buffer y along its width.
  const float bw = bufferSize.width, bh = bufferSize.height;
  const float vw = viewPoints.width, vh = viewPoints.height;
  float l, offX = 0.0f, offY = 0.0f;
  if (bw / bh > vh / vw) {
    l = vw / bh;
    offY = (bw * l - vh) / 2.0f;
  } else {
    l = vh / bw;
    offX = (bh * l - vw) / 2.0f;
  }
  return PointF(l * p.y - offX, l * p.x - offY);
}

FaceInfos LiveFaceGeometry::faceInViewPoints(const FaceFeature& f, SizeF bufferSize, SizeF viewPoints) {
  FaceInfos face;
  if (!canBeFollowed(f)) return face;
  face.setLeftEyePosition(viewPointForBufferPoint(*f.leftEyePosition, bufferSize, viewPoints));
  face.setRightEyePosition(viewPointForBufferPoint(*f.rightEyePosition, bufferSize, viewPoints));
  face.setMouthPosition(viewPointForBufferPoint(*f.mouthPosition, bufferSize, viewPoints));
  return face;
}

PointF LiveFaceGeometry::barycentreOf(const FaceInfos& face) {
  return barycentreForPointsA(face.leftEyePosition(), face.rightEyePosition(), face.mouthPosition());
}

float LiveFaceGeometry::eyeDistanceOf(const FaceInfos& face) {
  return distanceBetweenPoint(face.leftEyePosition(), face.rightEyePosition());
}
