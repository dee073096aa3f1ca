// Reads a PNG or JPEG file into an Image, keeping the file's orientation without
// applying it. Refuses missing, unreadable, truncated and oversized files with a
// message a user can read; never allocates more than the limits below.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Image.h"

struct ImageLoadResult {
  Image image;
  QString error;  // empty on success
  bool ok() const { return error.isEmpty() && !image.isNull(); }
};

class ImageLoader {
 public:
  // Largest picture accepted, in pixels (about 100 megapixels).
  static constexpr qint64 kMaxPixels = 100LL * 1000 * 1000;
  // Largest file read into memory; a picture within kMaxPixels stays well below it.
  static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

  static ImageLoadResult load(const QString& path);
  static ImageLoadResult loadFromData(const QByteArray& data, const QString& nameForMessages);
};
