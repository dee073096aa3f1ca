// Hears a CustomImagePickerController deliver a photo. The picker does not own its
// delegate and stops calling it once it is gone. Cancelling needs no callback: the
// picker closes itself.
#pragma once

#include <QString>

#include "platform/Image.h"
#include "platform/ui/DelegateTarget.h"

class CustomImagePickerController;

// What the picker delivers: the photo as taken, its orientation kept, or the photo
// file the person chose, which the receiver reads (off the main thread: a photo file
// can be tens of megabytes and megapixels).
struct ImagePickerMediaInfo {
  Image originalImage;
  QString originalPath;
};

class ImagePickerControllerDelegate : public virtual DelegateTarget {
 public:
  virtual void imagePickerController(CustomImagePickerController* /*picker*/,
                                     const ImagePickerMediaInfo& /*didFinishPickingMediaWithInfo*/) {}
};
