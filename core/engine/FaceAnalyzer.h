// The face model: turns the marker points of a face (top-left frame, y down) into
// the y-up frame of the grid and scene and derives the measures every effect
// places its warps and pictures with. Set the inputs, call runAnalyzer() once,
// read the outputs. Degenerate markers (coinciding eyes, a mouth on the eye line)
// give NaN or infinite measures, as the float arithmetic does; callers that draw
// with them check for finite values.
#pragma once

#include "platform/Geometry.h"

class FaceAnalyzer {
 public:
  // Inputs: image pixels, origin top left, y down. Unset markers stay (0, 0).
  PointF originalEyeLPos() const { return originalEyeLPos_; }
  void setOriginalEyeLPos(PointF p) { originalEyeLPos_ = p; }
  PointF originalEyeRPos() const { return originalEyeRPos_; }
  void setOriginalEyeRPos(PointF p) { originalEyeRPos_ = p; }
  PointF originalMouthPos() const { return originalMouthPos_; }
  void setOriginalMouthPos(PointF p) { originalMouthPos_ = p; }
  PointF originalChinPos() const { return originalChinPos_; }
  void setOriginalChinPos(PointF p) { originalChinPos_ = p; }
  PointF originalEarLPos() const { return originalEarLPos_; }
  void setOriginalEarLPos(PointF p) { originalEarLPos_ = p; }
  PointF originalEarRPos() const { return originalEarRPos_; }
  void setOriginalEarRPos(PointF p) { originalEarRPos_ = p; }
  PointF originalEyebrowLPos() const { return originalEyebrowLPos_; }
  void setOriginalEyebrowLPos(PointF p) { originalEyebrowLPos_ = p; }
  PointF originalEyebrowRPos() const { return originalEyebrowRPos_; }
  void setOriginalEyebrowRPos(PointF p) { originalEyebrowRPos_ = p; }
  SizeF imageSize() const { return imageSize_; }
  void setImageSize(SizeF s) { imageSize_ = s; }

  // Computes every output below from the inputs.
  void runAnalyzer();

  // Outputs: pixels, origin bottom left, y up.
  PointF eyeLPos() const { return eyeLPos_; }
  void setEyeLPos(PointF p) { eyeLPos_ = p; }
  PointF eyeRPos() const { return eyeRPos_; }
  void setEyeRPos(PointF p) { eyeRPos_ = p; }
  PointF mouthPos() const { return mouthPos_; }
  void setMouthPos(PointF p) { mouthPos_ = p; }
  PointF chinPos() const { return chinPos_; }
  void setChinPos(PointF p) { chinPos_ = p; }
  PointF earLPos() const { return earLPos_; }
  void setEarLPos(PointF p) { earLPos_ = p; }
  PointF earRPos() const { return earRPos_; }
  void setEarRPos(PointF p) { earRPos_ = p; }
  PointF eyebrowLPos() const { return eyebrowLPos_; }
  void setEyebrowLPos(PointF p) { eyebrowLPos_ = p; }
  PointF eyebrowRPos() const { return eyebrowRPos_; }
  void setEyebrowRPos(PointF p) { eyebrowRPos_ = p; }
  float eyesDistance() const { return eyesDistance_; }
  void setEyesDistance(float v) { eyesDistance_ = v; }
  float earsDistance() const { return earsDistance_; }
  void setEarsDistance(float v) { earsDistance_ = v; }
  // eyeRPos - eyeLPos.
  PointF betweenEyes() const { return betweenEyes_; }
  void setBetweenEyes(PointF v) { betweenEyes_ = v; }
  // The foot of the perpendicular from the mouth onto the eye line; the eyes'
  // midpoint where the slope form gives no number (level or upright eye line).
  PointF pointBetweenEyes() const { return pointBetweenEyes_; }
  void setPointBetweenEyes(PointF p) { pointBetweenEyes_ = p; }
  float mouthDistance() const { return mouthDistance_; }
  void setMouthDistance(float v) { mouthDistance_ = v; }
  // mouthPos - pointBetweenEyes: down the face, mouthDistance long.
  PointF faceDirectionV() const { return faceDirectionV_; }
  void setFaceDirectionV(PointF v) { faceDirectionV_ = v; }
  // eyeLPos - eyeRPos: across the face towards the image's left.
  PointF faceDirectionH() const { return faceDirectionH_; }
  void setFaceDirectionH(PointF v) { faceDirectionH_ = v; }
  // chinPos - mouthPos.
  PointF betweenMouthChin() const { return betweenMouthChin_; }
  void setBetweenMouthChin(PointF v) { betweenMouthChin_ = v; }
  float mouthChinDistance() const { return mouthChinDistance_; }
  void setMouthChinDistance(float v) { mouthChinDistance_ = v; }
  // Head-turn ratios: 1 for a frontal face, below 1 on the side the face turns to.
  float leftRatio() const { return leftRatio_; }
  void setLeftRatio(float v) { leftRatio_ = v; }
  float rightRatio() const { return rightRatio_; }
  void setRightRatio(float v) { rightRatio_ = v; }
  // Angle of the eye line in radians; 0 for level eyes.
  float eyesAngle() const { return eyesAngle_; }
  void setEyesAngle(float v) { eyesAngle_ = v; }
  float eyesEyebrowsDistance() const { return eyesEyebrowsDistance_; }
  void setEyesEyebrowsDistance(float v) { eyesEyebrowsDistance_ = v; }

  // The same face after its photo was stretched by (kx, ky) into an image of
  // imageSize: every input point scaled, the outputs computed again.
  FaceAnalyzer stretched(float kx, float ky, SizeF imageSize) const;

  // The point-between-eyes construction on its own (y-up points).
  static PointF pointBetweenEyesFor(PointF eyeL, PointF eyeR, PointF mouth);

 private:
  PointF flipped(PointF p) const { return PointF(p.x, imageSize_.height - p.y); }

  PointF originalEyeLPos_, originalEyeRPos_, originalMouthPos_, originalChinPos_;
  PointF originalEarLPos_, originalEarRPos_, originalEyebrowLPos_, originalEyebrowRPos_;
  SizeF imageSize_;

  PointF eyeLPos_, eyeRPos_, mouthPos_, chinPos_, earLPos_, earRPos_, eyebrowLPos_, eyebrowRPos_;
  float eyesDistance_ = 0.0f;
  float earsDistance_ = 0.0f;
  PointF betweenEyes_;
  PointF pointBetweenEyes_;
  float mouthDistance_ = 0.0f;
  PointF faceDirectionV_;
  PointF faceDirectionH_;
  PointF betweenMouthChin_;
  float mouthChinDistance_ = 0.0f;
  float leftRatio_ = 0.0f;
  float rightRatio_ = 0.0f;
  float eyesAngle_ = 0.0f;
  float eyesEyebrowsDistance_ = 0.0f;
};
