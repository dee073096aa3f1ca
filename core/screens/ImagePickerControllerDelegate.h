// Hears a CustomImagePickerController deliver a photo. The picker does not own its
// delegate and stops calling it once it is gone. Cancelling needs no callback: the
// picker closes itself.
#pragma once

#include "platform/Image.h"
#include "platform/ui/DelegateTarget.h"

class CustomImagePickerController;

// What the picker delivers: the photo as taken or read, its orientation kept.
struct ImagePickerMediaInfo {
  Image originalImage;
};

class ImagePickerControllerDelegate : public virtual DelegateTarget {
 public:
  virtual void imagePickerController(CustomImagePickerController* /*picker*/,
                                     const ImagePickerMediaInfo& /*didFinishPickingMediaWithInfo*/) {}
};
