// The face of the effect tests: level eyes 100 apart, the mouth 100 below them and the
// chin 60 below the mouth, in the top-left frame of a 300 x 400 photo. In the effects'
// y-up frame the eyes sit at y 200, the mouth at y 100 and the chin at y 40, so
// H = (-100, 0) and V = (0, -100).
#pragma once

#include <memory>

#include "core/engine/ChoicesSnapshot.h"

// A session with the four face markers placed (photo pixels, origin top left).
inline ChoicesSnapshot faceSession(PointF eyeL, PointF eyeR, PointF mouth, PointF chin) {
  ChoicesSnapshot s;
  s.eyeLPos = eyeL;
  s.eyeRPos = eyeR;
  s.mouthPos = mouth;
  s.chinPos = chin;
  return s;
}

inline ChoicesSnapshot levelFaceSession() { return faceSession({100, 200}, {200, 200}, {150, 300}, {150, 360}); }

// A bare effect on that face and photo size, made for `option` (none when negative).
template <class T>
std::unique_ptr<T> effectOnLevelFace(int option = -1) {
  auto t = std::make_unique<T>();
  t->setFramebufferWidth(300);
  t->setFramebufferHeight(400);
  t->setUseOption(option >= 0);
  t->setOption(option);
  t->setChoices(levelFaceSession());
  return t;
}
