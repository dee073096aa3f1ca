// A photo file (PNG or JPEG) read into memory and checked once, whose picture can
// then be decoded whole, reduced, or in part at a reduced size. A JPEG reduced in the
// decoder (JPEG's scaled decoding) costs a fraction of a whole decode and never holds
// the whole picture, so the steps that need only a small copy or a part of a large
// photo ask for just that. Decoded pictures keep the file's orientation without
// applying it. A value type; safe to use from one thread at a time per copy.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/Image.h"

struct ImageLoadResult {
  Image image;
  QString error;  // empty on success
  bool ok() const { return error.isEmpty() && !image.isNull(); }
};

class PhotoFile {
 public:
  struct OpenResult;

  // Largest picture accepted, in pixels (about 100 megapixels).
  static constexpr qint64 kMaxPixels = 100LL * 1000 * 1000;
  // Largest file read into memory; a picture within kMaxPixels stays well below it.
  static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

  // Refuses missing, unreadable, truncated, oversized and non-PNG/JPEG files with a
  // message a user can read.
  static OpenResult open(const QString& path);
  static OpenResult fromData(const QByteArray& data, const QString& nameForMessages);

  // The bitmap's size as stored (before the orientation is applied), in pixels.
  QSize storedSize() const { return storedSize_; }
  ImageOrientation orientation() const { return orientation_; }
  // The picture's size as shown (orientation applied), in pixels.
  SizeF shownSize() const;
  bool isJpeg() const { return format_ == "jpeg"; }
  // The file's bytes as read.
  const QByteArray& bytes() const { return data_; }

  // The whole picture at its own size.
  ImageLoadResult decode() const;
  // The stored bitmap's rectangle `region` (the whole picture when empty) at
  // `scaledSize` pixels (its own size when empty). A JPEG is reduced in the decoder.
  ImageLoadResult decode(const QRect& region, const QSize& scaledSize) const;

 private:
  PhotoFile() = default;

  QByteArray data_;
  QByteArray format_;
  QString name_;
  QSize storedSize_;
  ImageOrientation orientation_ = ImageOrientation::Up;
};

struct PhotoFile::OpenResult {
  std::optional<PhotoFile> file;
  QString error;  // empty on success
  bool ok() const { return file.has_value(); }
};
