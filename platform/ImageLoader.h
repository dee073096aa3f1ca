// Reads a PNG or JPEG file into an Image, keeping the file's orientation without
// applying it. Refuses missing, unreadable, truncated and oversized files with a
// message a user can read; never allocates more than the limits of PhotoFile, which
// does the reading (and can decode a large photo reduced or in part).
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/PhotoFile.h"

class ImageLoader {
 public:
  static constexpr qint64 kMaxPixels = PhotoFile::kMaxPixels;
  static constexpr qint64 kMaxFileBytes = PhotoFile::kMaxFileBytes;

  static ImageLoadResult load(const QString& path);
  static ImageLoadResult loadFromData(const QByteArray& data, const QString& nameForMessages);
};
