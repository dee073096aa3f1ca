// The steps between a picked photo and the effect that the screens, tarvek-render and
// the benchmarks all take, each in one place, so that one photo gives one picture
// whichever of them leads it there: the face the road goes on with, the session taking
// the working photo around it, the markers' starting places read from the session,
// markers written back in photo pixels as validation writes them, and the re-crop of a
// photo in which no face was found around the eyes placed on it.
// Session writes belong to the main thread; the crops decode and may run on any
// thread. No widgets: tarvek-render runs without a display.
#pragma once

#include <QStringList>

#include "core/engine/ChoicesSnapshot.h"
#include "core/engine/FaceDetector.h"
#include "core/engine/FaceMarkers.h"
#include "core/screens/MarkerPlacement.h"
#include "platform/PhotoFile.h"

class PhotoRoad {
 public:
  // The face of a detection the road goes on with: the one nearest the photo's centre,
  // with its eye and mouth points ((0, 0) where the detector gave none). Nothing when
  // no face was found.
  static std::optional<FaceDetector::FaceInfo> centredFace(const FaceDetectorFaces& found, SizeF photoSize);

  // The session takes the working photo cropped around a found face: the photo, the
  // face rectangle in it, the face's eye and mouth points as fractions of that
  // rectangle, and noFaceDetected off. Main thread.
  static void takeFoundFace(const FaceDetector::Cropped& working, const FaceDetector::FaceInfo& face);

  // Screen points per photo pixel of the markers screen showing `photo` at the
  // screen's width; 1 for an empty photo.
  static float markersImageScale(const Image& photo);
  // What the markers screen places `markersType` from: the session's face rectangle
  // and points, the device, and the sizes of the markers' pictures.
  static MarkerPlacementInput placementInput(const ChoicesSnapshot& session, const QStringList& markersType,
                                             float imageScale);
  // Marker centres in screen points written to the session in photo pixels, as
  // validation writes them; markers absent from `centres` are left as they are.
  // Main thread.
  static void takeMarkers(const MarkerPlacementResult& centres, float imageScale);
  // The markers of `markersType` where the markers screen starts them on the session's
  // photo, taken as validation takes them when none was moved. Main thread.
  static void takeDefaultMarkers(const QStringList& markersType);

  // The full photo framed around the eyes placed on it (points in its pixels), and the
  // markers carried into the new frame.
  struct Recropped {
    enum class Problem { None, EyesCoincide, CannotDecode };
    Problem problem = Problem::None;
    Image image;
    RectF faceRect;
    FaceMarkers markers;
    bool ok() const { return problem == Problem::None; }
  };
  static Recropped recroppedAroundEyes(const PhotoFile& full, const FaceMarkers& inFullPhoto);
  // The session takes a re-crop: the photo, its face rectangle, noFaceDetected on, and
  // the markers of `markersType` ("eyes", "mouth", "chin", "ears", "eyebrows"). Main
  // thread.
  static void takeRecropped(const Recropped& recropped, const QStringList& markersType);
};
