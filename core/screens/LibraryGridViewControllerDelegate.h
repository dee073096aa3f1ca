// Hears which library entry was touched in the grid (LibraryGridViewController's
// isOriginal tells whether its original or its result).
#pragma once

#include <QString>

#include "platform/ui/DelegateTarget.h"

class LibraryGridViewControllerDelegate : public virtual DelegateTarget {
 public:
  // `name` is the entry's name without extension.
  virtual void didTouchPhotoWithName(const QString& name) = 0;
};
