// The nine marker points of a face in pixels of one photo, origin top left, y down;
// (0, 0) is "not placed". The effects need both eyes, the mouth and the chin.
#pragma once

#include "platform/Geometry.h"

struct FaceMarkers {
  PointF eyeL, eyeR, mouth, chin;
  PointF earL, earR, eyebrowL, eyebrowR, nose;
};
