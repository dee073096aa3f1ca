#include "core/screens/MarkerPlacement.h"

#include <cmath>

#include "core/engine/VectorUtils.h"

namespace {
bool isEmptyRect(RectF r) { return r.isNull() || r.width() == 0.0f || r.height() == 0.0f; }
bool isSet(PointF p) { return !p.isZero(); }
PointF inRect(PointF fraction, RectF r) { return PointF(fraction.x * r.width() + r.x(), fraction.y * r.height() + r.y()); }
PointF midpoint(PointF a, PointF b) { return (a + b) * 0.5f; }
}  // namespace

MarkerPlacementResult MarkerPlacement::defaultPlacement(const MarkerPlacementInput& in) {
  MarkerPlacementResult out;
  const RectF R = in.faceRect;
  const float k = in.imageScale;
  const bool emptyR = isEmptyRect(R);
  const auto shows = [&](const char* type) { return in.markersType.contains(QLatin1String(type)); };
  // The session's eye points; photo pixels once the eyes have been placed below.
  PointF eyeL = in.eyeLPos, eyeR = in.eyeRPos;

  if (shows("eyes")) {
    const PointF l = isSet(eyeL) ? inRect(eyeL, R) : PointF(R.x() + 2.0f * R.width() / 6.0f, R.y() + R.height() / 3.0f);
    const PointF r = isSet(eyeR) ? inRect(eyeR, R) : PointF(R.x() + 4.0f * R.width() / 6.0f, R.y() + R.height() / 3.0f);
    out.eyeL = l * k;
    out.eyeR = r * k;
    eyeL = PointF(out.eyeL->x / k, out.eyeL->y / k);
    eyeR = PointF(out.eyeR->x / k, out.eyeR->y / k);
    out.eyeLPos = eyeL;
    out.eyeRPos = eyeR;
  }

  if (shows("mouth")) {
    PointF m = isSet(in.mouthPos) ? inRect(in.mouthPos, R) : PointF(R.x() + R.width() * 0.5f, R.y() + 5.0f * R.height() / 6.0f);
    if (emptyR) {
      // 1.15 eye distances along the perpendicular: below the eyes for a level face.
      const PointF d = eyeR - eyeL;
      const PointF mid = midpoint(eyeL, eyeR);
      m = PointF(mid.x - 1.15f * d.y, mid.y + 1.15f * d.x);
    }
    out.mouth = m * k;
  }

  if (shows("chin")) {
    const PointF M = out.mouth.value_or(in.mouthPos * k);
    const PointF E = (out.eyeL && out.eyeR) ? midpoint(*out.eyeL, *out.eyeR) : midpoint(eyeL, eyeR) * k;
    PointF chin = emptyR ? M + (M - midpoint(eyeL, eyeR) * k) * 0.6f : M + (M - E) * 0.65f;
    // The chin marker must stay above the bottom bar.
    const float limit = in.tablet ? 1000.0f : 420.0f;
    const float chinH = in.chinPointerSize.height;
    float chinTop = chin.y - chinH / 2.0f;
    if (chinTop + chinH > limit) {
      chinTop = limit - chinH + 10.0f;
      chin.y = chinTop + chinH / 2.0f;
    }
    out.chin = chin;
    if (out.mouth) {
      const float mouthH = in.mouthPointerSize.height;
      if (chinTop < out.mouth->y - mouthH / 2.0f + mouthH) out.mouth->y = chinTop - mouthH + mouthH / 2.0f;
    }
  }

  const bool ears = shows("ears"), eyebrows = shows("eyebrows");
  if (ears || eyebrows) {
    const PointF eL = eyeL * k, eR = eyeR * k;
    const PointF d = eR - eL;
    const float D = pointDistance(eL, eR);
    const PointF u = PointF(d.x / D, d.y / D);
    const PointF n = vectorNormalize(PointF(-d.y, d.x));
    const PointF m = midpoint(eL, eR);
    const float a = vectorAngle(d);
    if (ears) {
      const PointF C = m + n * (0.35f * D);
      out.earL = C - u * D;
      out.earR = C + u * D;
      out.earRotation = a;
    }
    if (eyebrows) {
      const PointF C = m - n * (0.2f * D);
      out.eyebrowL = C - u * (0.5f * D);
      out.eyebrowR = C + u * (0.5f * D);
      out.eyebrowRotation = a;
    }
  }

  if (shows("nose")) {
    PointF nose;
    if (isSet(in.nosePos)) {
      nose = inRect(in.nosePos, R);
    } else if (isSet(eyeL) && isSet(eyeR) && isSet(in.mouthPos)) {
      const PointF mouth = in.mouthPos;
      nose = mouth - (mouth - midpoint(eyeL, eyeR)) * 0.3f;
    } else {
      nose = PointF(R.x() + R.width() * 0.5f, R.y() + 4.0f * R.height() / 6.0f);
    }
    out.nose = nose * k;
  }
  return out;
}

RectF MarkerPlacement::faceRectAroundEyes(PointF eyeL, PointF eyeR) {
  const float d = pointDistance(eyeL, eyeR);
  if (!(d > 0.0f) || !std::isfinite(d)) return RectF::null();
  return RectF(eyeL.x - d, eyeL.y - d, 3.0f * d, 3.0f * d);
}

FaceMarkers MarkerPlacement::markersAfterRecrop(RectF croppedFaceRect, const FaceMarkers& q) {
  const float d = pointDistance(q.eyeL, q.eyeR);
  const RectF& r = croppedFaceRect;
  const float k = r.width() / (3.0f * d);
  FaceMarkers out;
  out.eyeL = PointF(r.x() + d * r.width() / (3.0f * d), r.y() + d * r.height() / (3.0f * d));
  out.eyeR = out.eyeL + (q.eyeR - q.eyeL) * k;
  out.mouth = out.eyeL + (q.mouth - q.eyeL) * k;
  out.chin = out.eyeL + (q.chin - q.eyeL) * k;
  // Points not placed yet stay so.
  const auto carried = [&](PointF p) { return isSet(p) ? out.eyeL + (p - q.eyeL) * k : PointF(); };
  out.earL = carried(q.earL);
  out.earR = carried(q.earR);
  out.eyebrowL = carried(q.eyebrowL);
  out.eyebrowR = carried(q.eyebrowR);
  return out;
}

QString MarkerPlacement::pointerPictureName(const QString& type, bool tablet) {
  struct Row {
    const char* type;
    const char* phone;
    const char* tablet;
  };
  static const Row kRows[] = {
      {"eye", "pointer.png", "pointer-eye-ipad.png"},
      {"chin", "pointer_chin.png", "pointer-chin-ipad.png"},
      {"mouth", "pointer_mouth.png", "pointer-mouth-ipad.png"},
      {"ear", "pointer_ear.png", "pointer-ear-ipad.png"},
      {"eyebrow", "pointer_eyebrow.png", "pointer-eyebrow-ipad.png"},
      {"nose", "pointer_nose.png", "pointer-nose-ipad.png"},
  };
  for (const Row& row : kRows)
    if (type == QLatin1String(row.type)) return QString::fromLatin1(tablet ? row.tablet : row.phone);
  return type;
}
