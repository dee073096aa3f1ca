// The sample portrait as the 640 x 960 working photo of a scale-2 phone, with the
// markers of its face, for the effect benchmarks.
#pragma once

#include <QImage>

#include "core/engine/FaceMarkers.h"
#include "core/screens/MarkerPlacement.h"
#include "core/screens/PhotoRoad.h"
#include "platform/Image.h"
#include "TarvekResourcesDir.h"

namespace BenchPortrait {

inline const Image& workingPhoto() {
  static const Image photo = [] {
    QImage bitmap(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
    if (bitmap.isNull()) {
      bitmap = QImage(512, 512, QImage::Format_ARGB32_Premultiplied);
      bitmap.fill(Qt::gray);
    }
    // The face-centred crop of the sample portrait.
    return Image(bitmap.copy(124, 10, 200, 300)
                     .scaled(640, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }();
  return photo;
}

inline FaceMarkers markers() {
  FaceMarkers m;
  m.eyeL = {260, 292};
  m.eyeR = {385, 298};
  m.mouth = {325, 430};
  m.chin = {330, 538};
  // The ears and brows (for the baldness filter), where the markers screen puts them.
  ChoicesSnapshot session;
  session.eyeLPos = m.eyeL;
  session.eyeRPos = m.eyeR;
  const MarkerPlacementResult placed = MarkerPlacement::defaultPlacement(
      PhotoRoad::placementInput(session, {QStringLiteral("ears"), QStringLiteral("eyebrows")}, 1.0f));
  m.earL = *placed.earL;
  m.earR = *placed.earR;
  m.eyebrowL = *placed.eyebrowL;
  m.eyebrowR = *placed.eyebrowR;
  return m;
}

}  // namespace BenchPortrait
