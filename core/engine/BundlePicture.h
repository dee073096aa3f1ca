// Loads the pictures the effects draw (overlays, masks) from the resources, by file
// name. A missing or unreadable file gives a null picture, which the effects skip:
// drawing no picture draws nothing. Decoded pictures are kept by the resource
// loader, so a run does not read them again. Safe from any thread.
#pragma once

#include <QImage>
#include <QString>

class BundlePicture {
 public:
  // The picture upright (its orientation applied), or null.
  static QImage named(const QString& fileName);
};
