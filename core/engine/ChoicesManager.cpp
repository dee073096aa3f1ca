#include "core/engine/ChoicesManager.h"

ChoicesManager& ChoicesManager::sharedManager() {
  // Never destroyed: background work may still read it while the process exits.
  static ChoicesManager* instance = new ChoicesManager();
  return *instance;
}

void ChoicesManager::resetMarkers() {
  s_.eyeLPos = PointF();
  s_.eyeRPos = PointF();
  s_.chinPos = PointF();
  s_.mouthPos = PointF();
  s_.eyebrowLPos = PointF();
  s_.eyebrowRPos = PointF();
  s_.earLPos = PointF();
  s_.earRPos = PointF();
  s_.nosePos = PointF();
}

void ChoicesManager::reset() {
  s_.originalImage = Image();
  s_.oldImage = Image();
  s_.filterId = 0;
  resetMarkers();
  s_.noFaceDetected = false;
  s_.isImageBank = false;
  s_.photoName = QString();
  s_.effectVersion = QString();
  s_.effectVersion2 = QString();
  s_.resultNotice = QString();
}
