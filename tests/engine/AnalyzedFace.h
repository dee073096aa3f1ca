// An effect made bare, as a host makes its secondary, for a 300 x 400 photo: the
// option (-1 for none) and the session given and its face model built, so that its
// mesh and picture computations can be read without a run.
#pragma once

#include <memory>

#include "core/engine/ChoicesSnapshot.h"

template <class T>
std::unique_ptr<T> analyzedFace(const ChoicesSnapshot& face, int option = -1) {
  auto t = std::make_unique<T>();
  t->setFramebufferWidth(300);
  t->setFramebufferHeight(400);
  t->setUseOption(option >= 0);
  t->setOption(option);
  t->setChoices(face);
  t->analyzeFace();
  return t;
}
