#include "core/screens/PhotoRoad.h"

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"

namespace {
// Stands in for a marker picture that is missing from the resources.
constexpr SizeF kPointerSizeFallback{44.0f, 44.0f};

SizeF pointerSize(const char* type, bool tablet) {
  const Image picture = ResourceLoader::imageNamed(MarkerPlacement::pointerPictureName(QString::fromLatin1(type), tablet));
  return picture.isNull() ? kPointerSizeFallback : picture.size();
}
}  // namespace

std::optional<FaceDetector::FaceInfo> PhotoRoad::centredFace(const FaceDetectorFaces& found, SizeF photoSize) {
  if (found.faces.empty()) return std::nullopt;
  const RectF bounds = FaceDetector::getCenteredFaceInFaces(found.faces, photoSize);
  if (found.faceDetector)
    for (const FaceDetector::FaceInfo& info : found.faceDetector->facesInfos())
      if (info.bounds == bounds) return info;
  FaceDetector::FaceInfo pointless;
  pointless.bounds = bounds;
  return pointless;
}

void PhotoRoad::takeFoundFace(const FaceDetector::Cropped& working, const FaceDetector::FaceInfo& face) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setNoFaceDetected(false);
  choices.setOriginalImage(working.image);
  choices.setFaceRect(working.faceRect);
  choices.setEyeLPos(face.leftEyePos);
  choices.setEyeRPos(face.rightEyePos);
  choices.setMouthPos(face.mouthPos);
}

float PhotoRoad::markersImageScale(const Image& photo) {
  const float pixelWidth = ImageUtils::getImagePixelSize(photo).width;
  return pixelWidth > 0.0f ? DeviceProfile::current().screenBounds.width / pixelWidth : 1.0f;
}

MarkerPlacementInput PhotoRoad::placementInput(const ChoicesSnapshot& session, const QStringList& markersType,
                                               float imageScale) {
  MarkerPlacementInput in;
  in.markersType = markersType;
  in.faceRect = session.faceRect;
  in.eyeLPos = session.eyeLPos;
  in.eyeRPos = session.eyeRPos;
  in.mouthPos = session.mouthPos;
  in.nosePos = session.nosePos;
  in.imageScale = imageScale;
  in.tablet = DeviceProfile::current().isTablet();
  // The chin rule works on the pointers' frames, which take their pictures' sizes.
  in.mouthPointerSize = pointerSize("mouth", in.tablet);
  in.chinPointerSize = pointerSize("chin", in.tablet);
  return in;
}

void PhotoRoad::takeMarkers(const MarkerPlacementResult& centres, float imageScale) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const auto px = [imageScale](PointF centre) { return PointF(centre.x / imageScale, centre.y / imageScale); };
  // A pair is written only whole.
  if (centres.eyeL && centres.eyeR) {
    choices.setEyeLPos(px(*centres.eyeL));
    choices.setEyeRPos(px(*centres.eyeR));
  }
  if (centres.mouth) choices.setMouthPos(px(*centres.mouth));
  if (centres.chin) choices.setChinPos(px(*centres.chin));
  if (centres.earL && centres.earR) {
    choices.setEarLPos(px(*centres.earL));
    choices.setEarRPos(px(*centres.earR));
  }
  if (centres.eyebrowL && centres.eyebrowR) {
    choices.setEyebrowLPos(px(*centres.eyebrowL));
    choices.setEyebrowRPos(px(*centres.eyebrowR));
  }
  if (centres.nose) choices.setNosePos(px(*centres.nose));
}

void PhotoRoad::takeDefaultMarkers(const QStringList& markersType) {
  const ChoicesSnapshot session = ChoicesManager::sharedManager().snapshot();
  const float imageScale = markersImageScale(session.originalImage);
  takeMarkers(MarkerPlacement::defaultPlacement(placementInput(session, markersType, imageScale)), imageScale);
}

PhotoRoad::Recropped PhotoRoad::recroppedAroundEyes(const PhotoFile& full, const FaceMarkers& inFullPhoto) {
  Recropped out;
  const RectF around = MarkerPlacement::faceRectAroundEyes(inFullPhoto.eyeL, inFullPhoto.eyeR);
  if (around.isNull()) {
    // Eyes on one spot give no scale to crop by.
    out.problem = Recropped::Problem::EyesCoincide;
    return out;
  }
  // Only the part around the eyes is decoded, at the working size: the photo may be large.
  const FaceDetector::Cropped cropped = FaceDetector::croppedAroundFace(full, around);
  if (cropped.image.isNull()) {
    out.problem = Recropped::Problem::CannotDecode;
    return out;
  }
  out.image = cropped.image;
  out.faceRect = cropped.faceRect;
  out.markers = MarkerPlacement::markersAfterRecrop(cropped.faceRect, inFullPhoto);
  return out;
}

void PhotoRoad::takeRecropped(const Recropped& recropped, const QStringList& markersType) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setOriginalImage(recropped.image);
  choices.setFaceRect(recropped.faceRect);
  choices.setNoFaceDetected(true);
  const FaceMarkers& m = recropped.markers;
  const auto shows = [&markersType](const char* type) { return markersType.contains(QLatin1String(type)); };
  if (shows("eyes")) {
    choices.setEyeLPos(m.eyeL);
    choices.setEyeRPos(m.eyeR);
  }
  if (shows("mouth")) choices.setMouthPos(m.mouth);
  if (shows("chin")) choices.setChinPos(m.chin);
  if (shows("ears")) {
    choices.setEarLPos(m.earL);
    choices.setEarRPos(m.earR);
  }
  if (shows("eyebrows")) {
    choices.setEyebrowLPos(m.eyebrowL);
    choices.setEyebrowRPos(m.eyebrowR);
  }
}
