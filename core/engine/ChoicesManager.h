// The photo session: one process-wide object carrying the photo, the nine marker
// points and the user's choices from screen to screen. Written on the main thread
// only; background work reads a snapshot() taken on the main thread when it starts.
// Marker points: (0, 0) means "not placed"; see the field comments for their frames.
#pragma once

#include "core/engine/ChoicesSnapshot.h"

class ChoicesManager {
 public:
  static ChoicesManager& sharedManager();

  ChoicesManager(const ChoicesManager&) = delete;
  ChoicesManager& operator=(const ChoicesManager&) = delete;

  // A copy of every field, for work that runs off the main thread.
  ChoicesSnapshot snapshot() const { return s_; }

  // Clears the nine marker points.
  void resetMarkers();
  // Starts a new photo: images, filter id, markers, the no-face and image-bank flags
  // and the names are cleared; faceRect, haveMetadata, galleryOffset and the four
  // interface flags are kept.
  void reset();

  const Image& originalImage() const { return s_.originalImage; }
  void setOriginalImage(const Image& v) { s_.originalImage = v; }
  const Image& oldImage() const { return s_.oldImage; }
  void setOldImage(const Image& v) { s_.oldImage = v; }

  PointF eyeLPos() const { return s_.eyeLPos; }
  void setEyeLPos(PointF v) { s_.eyeLPos = v; }
  PointF eyeRPos() const { return s_.eyeRPos; }
  void setEyeRPos(PointF v) { s_.eyeRPos = v; }
  PointF mouthPos() const { return s_.mouthPos; }
  void setMouthPos(PointF v) { s_.mouthPos = v; }
  PointF chinPos() const { return s_.chinPos; }
  void setChinPos(PointF v) { s_.chinPos = v; }
  PointF earLPos() const { return s_.earLPos; }
  void setEarLPos(PointF v) { s_.earLPos = v; }
  PointF earRPos() const { return s_.earRPos; }
  void setEarRPos(PointF v) { s_.earRPos = v; }
  PointF eyebrowLPos() const { return s_.eyebrowLPos; }
  void setEyebrowLPos(PointF v) { s_.eyebrowLPos = v; }
  PointF eyebrowRPos() const { return s_.eyebrowRPos; }
  void setEyebrowRPos(PointF v) { s_.eyebrowRPos = v; }
  PointF nosePos() const { return s_.nosePos; }
  void setNosePos(PointF v) { s_.nosePos = v; }

  RectF faceRect() const { return s_.faceRect; }
  void setFaceRect(RectF v) { s_.faceRect = v; }
  int filterId() const { return s_.filterId; }
  void setFilterId(int v) { s_.filterId = v; }
  const QString& photoName() const { return s_.photoName; }
  void setPhotoName(const QString& v) { s_.photoName = v; }
  const QString& effectVersion() const { return s_.effectVersion; }
  void setEffectVersion(const QString& v) { s_.effectVersion = v; }
  const QString& effectVersion2() const { return s_.effectVersion2; }
  void setEffectVersion2(const QString& v) { s_.effectVersion2 = v; }
  const QString& resultNotice() const { return s_.resultNotice; }
  void setResultNotice(const QString& v) { s_.resultNotice = v; }

  bool noFaceDetected() const { return s_.noFaceDetected; }
  void setNoFaceDetected(bool v) { s_.noFaceDetected = v; }
  bool isImageBank() const { return s_.isImageBank; }
  void setIsImageBank(bool v) { s_.isImageBank = v; }
  bool haveMetadata() const { return s_.haveMetadata; }
  void setHaveMetadata(bool v) { s_.haveMetadata = v; }
  PointF galleryOffset() const { return s_.galleryOffset; }
  void setGalleryOffset(PointF v) { s_.galleryOffset = v; }
  bool shakeMessageShown() const { return s_.shakeMessageShown; }
  void setShakeMessageShown(bool v) { s_.shakeMessageShown = v; }
  bool firstScreenDidAppear() const { return s_.firstScreenDidAppear; }
  void setFirstScreenDidAppear(bool v) { s_.firstScreenDidAppear = v; }
  bool rollHasNewPhoto() const { return s_.rollHasNewPhoto; }
  void setRollHasNewPhoto(bool v) { s_.rollHasNewPhoto = v; }
  bool shouldAskForReview() const { return s_.shouldAskForReview; }
  void setShouldAskForReview(bool v) { s_.shouldAskForReview = v; }

 private:
  ChoicesManager() = default;
  ChoicesSnapshot s_;
};
