// The face of the host tests: level eyes 64 apart, the mouth 60 below them and the
// chin 36 below the mouth, in the top-left frame of a 256 x 256 photo.
#pragma once

#include "core/engine/FaceMarkers.h"

inline FaceMarkers levelTestFace() {
  FaceMarkers m;
  m.eyeL = {96, 100};
  m.eyeR = {160, 100};
  m.mouth = {128, 160};
  m.chin = {128, 196};
  return m;
}
