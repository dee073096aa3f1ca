// Every field of the photo session as a plain value. ChoicesManager holds one;
// work that runs off the main thread is handed a copy taken on the main thread,
// so it never reads the session while a screen changes it.
#pragma once

#include <QString>

#include "platform/Geometry.h"
#include "platform/Image.h"

struct ChoicesSnapshot {
  Image originalImage;
  Image oldImage;
  PointF eyeLPos, eyeRPos, mouthPos, chinPos;
  PointF earLPos, earRPos;
  PointF eyebrowLPos, eyebrowRPos;
  PointF nosePos;
  RectF faceRect;  // starts zero like every field; RectF::null() means "no face rectangle applies"
  int filterId = 0;
  QString photoName;       // null string: not saved
  QString effectVersion;   // null string: none
  QString effectVersion2;  // null string: none
  QString resultNotice;    // what the result in oldImage left out (KelvoTransformation::notice); empty: nothing
  bool noFaceDetected = false;
  bool isImageBank = false;
  bool haveMetadata = false;
  PointF galleryOffset;
  bool shakeMessageShown = false;
  bool firstScreenDidAppear = false;
  bool rollHasNewPhoto = false;
  bool shouldAskForReview = false;
};
