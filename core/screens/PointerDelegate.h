// Hears the drags of a Pointer: touch down, every move, and the end (or cancel) of
// the touch, each with the pointer. A pointer holds its delegate without owning it.
#pragma once

#include "platform/ui/DelegateTarget.h"

class Pointer;

class PointerDelegate : public virtual DelegateTarget {
 public:
  virtual void pointerTouched(Pointer* /*pointer*/) {}
  virtual void pointerMoved(Pointer* /*pointer*/) {}
  virtual void pointerEnd(Pointer* /*pointer*/) {}
};
