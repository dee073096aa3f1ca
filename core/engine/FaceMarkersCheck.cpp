#include "core/engine/FaceMarkersCheck.h"

#include <cmath>

#include "core/engine/VectorUtils.h"

FaceMarkersCheck::Result FaceMarkersCheck::check(PointF eyeL, PointF eyeR, PointF mouth, PointF chin) {
  const struct {
    const char* name;
    PointF p;
  } markers[] = {{"left eye", eyeL}, {"right eye", eyeR}, {"mouth", mouth}, {"chin", chin}};
  for (const auto& m : markers) {
    if (!m.p.isFinite())
      return {Problem::NotFinite, QStringLiteral("The %1 marker is not at a point of the photo.").arg(QLatin1String(m.name))};
  }
  for (const auto& m : markers) {
    if (m.p.isZero()) {
      return {Problem::NotPlaced,
              QStringLiteral("The %1 marker is not placed (a marker at pixel (0, 0) counts as not placed).")
                  .arg(QLatin1String(m.name))};
    }
  }
  const PointF across = eyeR - eyeL;
  const float d = vectorLength(across);
  if (!(d >= kMinEyesDistance)) {
    return {Problem::EyesTooClose,
            QStringLiteral("The eye markers are %1 pixels apart: they go on the two eyes, at least %2 pixels apart.")
                .arg(static_cast<double>(d), 0, 'f', 1)
                .arg(static_cast<double>(kMinEyesDistance), 0, 'f', 0)};
  }
  // Down the face: perpendicular to the eyes, towards the mouth when the left eye
  // marker is on the eye at the picture's left of an upright face.
  const PointF down(-across.y / d, across.x / d);
  const PointF middle = (eyeL + eyeR) * 0.5f;
  const float drop = (mouth.x - middle.x) * down.x + (mouth.y - middle.y) * down.y;
  if (drop <= -kMinMouthDrop * d && across.x < 0.0f) {
    return {Problem::EyesSwapped,
            QStringLiteral("The eye markers are swapped: the left eye marker goes on the eye at the picture's left, "
                           "the right eye marker on the other.")};
  }
  if (drop < kMinMouthDrop * d) {
    return {Problem::MouthNotBelowEyes, QStringLiteral("The mouth marker is not below the eyes: it goes on the mouth.")};
  }
  const float chinDrop = (chin.x - mouth.x) * down.x + (chin.y - mouth.y) * down.y;
  if (!(chinDrop > 0.0f)) {
    return {Problem::ChinNotBelowMouth, QStringLiteral("The chin marker is not below the mouth: it goes on the chin.")};
  }
  return {};
}
