#include "core/engine/FaceAnalyzer.h"

#include <cmath>

#include "core/engine/VectorUtils.h"

PointF FaceAnalyzer::pointBetweenEyesFor(PointF eyeL, PointF eyeR, PointF mouth) {
  const PointF b = eyeR - eyeL;
  // Slope form of the eye line and of its perpendicular through the mouth. A level
  // or upright eye line, or coinciding eyes, divide by zero somewhere and end in
  // NaN, which sends us to the midpoint.
  const float m1 = b.y / b.x;
  const float c1 = eyeL.y - eyeL.x * m1;
  const PointF q(mouth.x - b.y, mouth.y + b.x);
  const float m2 = (mouth.y - q.y) / (mouth.x - q.x);
  const float c2 = q.y - q.x * m2;
  const float x = (c2 - c1) / (m1 - m2);
  const float y = c1 + m1 * x;
  if (std::isnan(x) || std::isnan(y)) return PointF((eyeL.x + eyeR.x) / 2.0f, (eyeL.y + eyeR.y) / 2.0f);
  return PointF(x, y);
}

FaceAnalyzer FaceAnalyzer::stretched(float kx, float ky, SizeF imageSize) const {
  const auto scaled = [kx, ky](PointF p) { return PointF(p.x * kx, p.y * ky); };
  FaceAnalyzer face;
  face.setOriginalEyeLPos(scaled(originalEyeLPos_));
  face.setOriginalEyeRPos(scaled(originalEyeRPos_));
  face.setOriginalMouthPos(scaled(originalMouthPos_));
  face.setOriginalChinPos(scaled(originalChinPos_));
  face.setOriginalEarLPos(scaled(originalEarLPos_));
  face.setOriginalEarRPos(scaled(originalEarRPos_));
  face.setOriginalEyebrowLPos(scaled(originalEyebrowLPos_));
  face.setOriginalEyebrowRPos(scaled(originalEyebrowRPos_));
  face.setImageSize(imageSize);
  face.runAnalyzer();
  return face;
}

void FaceAnalyzer::runAnalyzer() {
  eyeLPos_ = flipped(originalEyeLPos_);
  eyeRPos_ = flipped(originalEyeRPos_);
  mouthPos_ = flipped(originalMouthPos_);
  chinPos_ = flipped(originalChinPos_);
  earLPos_ = flipped(originalEarLPos_);
  earRPos_ = flipped(originalEarRPos_);
  eyebrowLPos_ = flipped(originalEyebrowLPos_);
  eyebrowRPos_ = flipped(originalEyebrowRPos_);

  eyesDistance_ = pointDistance(eyeLPos_, eyeRPos_);
  earsDistance_ = pointDistance(earLPos_, earRPos_);
  betweenEyes_ = eyeRPos_ - eyeLPos_;
  pointBetweenEyes_ = pointBetweenEyesFor(eyeLPos_, eyeRPos_, mouthPos_);
  mouthDistance_ = pointDistance(pointBetweenEyes_, mouthPos_);
  faceDirectionV_ = mouthPos_ - pointBetweenEyes_;
  faceDirectionH_ = eyeLPos_ - eyeRPos_;
  betweenMouthChin_ = chinPos_ - mouthPos_;
  mouthChinDistance_ = vectorLength(betweenMouthChin_);

  const float halfEyes = vectorLength(betweenEyes_) / 2.0f;
  leftRatio_ = pointDistance(eyeLPos_, pointBetweenEyes_) / halfEyes;
  if (leftRatio_ > 1.0f) leftRatio_ = 1.0f;
  rightRatio_ = pointDistance(eyeRPos_, pointBetweenEyes_) / halfEyes;
  if (rightRatio_ > 1.0f) rightRatio_ = 1.0f;
  eyesAngle_ = vectorAngle(betweenEyes_);
  eyesEyebrowsDistance_ =
      (pointDistance(eyeLPos_, eyebrowLPos_) + pointDistance(eyeRPos_, eyebrowRPos_)) / 2.0f;
}
