// A photo file (PNG or JPEG) read into memory and checked once, whose picture can
// then be decoded whole, reduced, or in part at a reduced size. A JPEG reduced in the
// decoder (JPEG's scaled decoding), or a PNG averaged down as its rows arrive, costs
// a fraction of a whole decode and never holds the whole picture, so the steps that
// need only a small copy or a part of a large photo ask for just that. Decoded
// pictures keep the file's orientation without applying it. A value type; safe to use
// from one thread at a time per copy.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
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

  // Why a file cannot be used, for the words a person is told; the error text, with
  // the path and the figures, is for the log and the command line.
  enum class Problem { None, Missing, NotAFile, Unreadable, TooLarge, NotAPicture, Damaged };

  // Largest picture accepted, in pixels (about 100 megapixels).
  static constexpr qint64 kMaxPixels = 100LL * 1000 * 1000;
  // Largest file read into memory; a picture within kMaxPixels stays well below it.
  static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
  // Most scans of a JPEG. Each scan is one more pass of the decoder over the whole
  // picture, so a file that repeats a small scan thousands of times keeps it busy for
  // minutes; a progressive file an encoder makes has ten or so (libjpeg's own
  // progression at most 60, for ten colour components).
  static constexpr int kMaxScans = 64;

  // Refuses missing, unreadable, truncated, oversized and non-PNG/JPEG files, and
  // JPEGs of more than kMaxScans scans, with a message a user can read. Metadata
  // that nothing here reads (comments, text chunks) never reaches the decoder.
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

  // A check that answers true once the picture is no longer wanted (the road that
  // asked for it closes, the program quits): a decode under way asks it all along (a
  // JPEG at every row of each pass, a PNG at every row and each read of the file) and gives up with
  // an error when it does. Asked on the decoding thread.
  void setStopCheck(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

  // The whole picture at its own size.
  ImageLoadResult decode() const;
  // The stored bitmap's rectangle `region` (the whole picture when empty) at
  // `scaledSize` pixels (its own size when empty). A JPEG is reduced in the decoder,
  // and a PNG averaged as its rows arrive (unless interlaced), so a part shrunk by two
  // or more never costs its full size in memory.
  ImageLoadResult decode(const QRect& region, const QSize& scaledSize) const;

 private:
  PhotoFile() = default;
  // The decoder's own answer for `part` at `size`, which must come out `expected`.
  ImageLoadResult read(const QRect& part, const QSize& size, const QSize& expected) const;
  // 8, 4 or 2: the largest shrink of libjpeg's that leaves `part` at least twice
  // `size`; 1 when none does.
  static int gridReduction(QSize part, QSize size);
  ImageLoadResult decodeOnGrid(const QRect& part, QSize size, int reduction) const;

  QByteArray data_;
  // What the decoder reads: data_ without its bulky metadata (PictureStructure).
  QByteArray decoded_;
  QByteArray format_;
  QString name_;
  QSize storedSize_;
  ImageOrientation orientation_ = ImageOrientation::Up;
  std::function<bool()> stopped_;
};

struct PhotoFile::OpenResult {
  std::optional<PhotoFile> file;
  QString error;  // empty on success
  Problem problem = Problem::None;
  bool ok() const { return file.has_value(); }
};
