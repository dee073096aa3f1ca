// Where the markers screen puts its markers before the user touches them, and where
// they land after the no-face re-crop. Pure functions of the session's points: the
// screen (and tarvek-render) read ChoicesManager, call these and write the results.
// Screen points are photo pixels times imageScale; the face rectangle R and every
// photo point are in pixels of the working photo, origin top left, y downwards.
#pragma once

#include "core/engine/FaceMarkers.h"

#include <QStringList>
#include <optional>

#include "platform/Geometry.h"

struct MarkerPlacementInput {
  QStringList markersType;  // any of "eyes", "mouth", "chin", "ears", "eyebrows", "nose"
  RectF faceRect = RectF::null();  // R; empty when null or of zero width or height
  // The session's points as ChoicesManager holds them: eyes, mouth and nose as
  // fractions of R after a detection, eyes in photo pixels on an ears/eyebrows pass;
  // (0, 0) is "not set".
  PointF eyeLPos, eyeRPos, mouthPos, nosePos;
  float imageScale = 1.0f;  // screen points per photo pixel
  bool tablet = false;      // the chin's lower limit is 1000 points there, 420 elsewhere
  SizeF mouthPointerSize;   // points; the chin rule works on the pointers' frames
  SizeF chinPointerSize;
};

// Marker centres in screen points; a marker whose type is not shown is absent.
struct MarkerPlacementResult {
  std::optional<PointF> eyeL, eyeR, mouth, chin, earL, earR, eyebrowL, eyebrowR, nose;
  float earRotation = 0.0f;      // radians, the eye axis
  float eyebrowRotation = 0.0f;
  // The eye points in photo pixels, written back to the session as soon as the eyes
  // are placed (present only when "eyes" is shown).
  std::optional<PointF> eyeLPos, eyeRPos;
};

class MarkerPlacement {
 public:
  static MarkerPlacementResult defaultPlacement(const MarkerPlacementInput& input);

  // The square face rectangle the no-face re-crop frames: three eye distances wide,
  // the left eye a third in from its top-left corner. The null rectangle when the two
  // eyes coincide, since no crop scale follows from them (the caller skips the re-crop).
  static RectF faceRectAroundEyes(PointF eyeL, PointF eyeR);
  // The markers carried into the re-cropped photo whose face rectangle came back as
  // croppedFaceRect; points are in the full photo's pixels. Eyes, mouth and chin are
  // carried, and the ears and eyebrows where they are placed.
  static FaceMarkers markersAfterRecrop(RectF croppedFaceRect, const FaceMarkers& inFullPhoto);

  // The picture of a marker of Pointer type `type` ("eye", "mouth", "chin", "ear",
  // "eyebrow", "nose"; any other type names its picture itself); the chin rule works
  // on the markers' sizes, which are their pictures'.
  static QString pointerPictureName(const QString& type, bool tablet);
};
