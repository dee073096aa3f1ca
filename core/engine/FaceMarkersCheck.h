// Whether the eye, mouth and chin markers can describe a face at all, before an
// effect is run on them. Markers that cannot (an eye left unplaced, the two eyes on
// one spot or swapped, the mouth above or on the line of the eyes, the chin above the
// mouth) warp the picture inside out or blow a few pixels up to the whole frame, so
// they are refused here, in one place, for every caller: tarvek-render and the
// markers screen. Points are pixels of one photo, origin top left, y down; (0, 0) is
// "not placed". The problem tells a screen which words to show; the detail, with the
// marker and the pixel figures, is for the log and the command line.
#pragma once

#include <QString>

#include "platform/Geometry.h"

class FaceMarkersCheck {
 public:
  enum class Problem { None, NotPlaced, NotFinite, EyesTooClose, EyesSwapped, MouthNotBelowEyes, ChinNotBelowMouth };

  // Eyes closer than this many pixels leave no face to work on.
  static constexpr float kMinEyesDistance = 8.0f;
  // The mouth lies at least this share of the eye distance below the line of the eyes
  // (about one eye distance on a face; a face bent forward comes closer).
  static constexpr float kMinMouthDrop = 0.2f;

  struct Result {
    Problem problem = Problem::None;
    QString detail;  // empty when the markers can describe a face
    bool ok() const { return problem == Problem::None; }
  };

  static Result check(PointF eyeL, PointF eyeR, PointF mouth, PointF chin);
};
