#include "platform/PhotoFile.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <cstring>

#include "platform/JpegDecoder.h"
#include "platform/PictureStructure.h"
#include "platform/PngDecoder.h"
#include "platform/RegularFile.h"
#include "platform/StoppableBuffer.h"

namespace {

PhotoFile::OpenResult refused(PhotoFile::Problem problem, const QString& message) {
  return {std::nullopt, message, problem};
}

// Qt reports the EXIF orientation as the transformation that makes the stored
// bitmap upright; map it back to the file's value.
ImageOrientation orientationFromTransformation(QImageIOHandler::Transformations t) {
  switch (static_cast<int>(t)) {
    case QImageIOHandler::TransformationMirror: return ImageOrientation::UpMirrored;
    case QImageIOHandler::TransformationRotate180: return ImageOrientation::Down;
    case QImageIOHandler::TransformationFlip: return ImageOrientation::DownMirrored;
    case QImageIOHandler::TransformationFlipAndRotate90: return ImageOrientation::LeftMirrored;
    case QImageIOHandler::TransformationRotate90: return ImageOrientation::Right;
    case QImageIOHandler::TransformationMirrorAndRotate90: return ImageOrientation::RightMirrored;
    case QImageIOHandler::TransformationRotate270: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
  }
}

// A cut-off file still decodes in Qt: the missing rows come back grey. Both formats
// carry an end mark after the picture data, so a file whose last picture data is not
// followed by its end mark was cut short. (Searching from the end keeps an embedded
// EXIF thumbnail, which has its own end mark, from passing for the main picture.)
bool isComplete(const QByteArray& data, const QByteArray& format) {
  if (format == "jpeg") {
    const qsizetype lastScan = data.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = data.lastIndexOf(QByteArray("\xFF\xD9", 2));
    return lastScan >= 0 && end > lastScan;
  }
  if (format == "png") {
    const qsizetype lastData = data.lastIndexOf(QByteArray("IDAT"));
    const qsizetype end = data.lastIndexOf(QByteArray("IEND"));
    return lastData >= 0 && end > lastData;
  }
  return false;
}

// Qt's own guard against huge allocations is process-wide; raise it just enough for
// the largest picture accepted here (the pixel check runs first anyway).
void ensureAllocationLimit() {
  static const bool once = [] {
    const qint64 mb = PhotoFile::kMaxPixels * 4 / (1024 * 1024) + 64;
    if (QImageReader::allocationLimit() < mb) QImageReader::setAllocationLimit(static_cast<int>(mb));
    return true;
  }();
  (void)once;
}

}  // namespace

PhotoFile::OpenResult PhotoFile::open(const QString& path) {
  using Read = RegularFileRead::Problem;
  // Only a regular file is read: a FIFO or device in its place is refused at once.
  const RegularFileRead file = RegularFile::read(path, kMaxFileBytes);
  switch (file.problem) {
    case Read::None: return fromData(file.data, path);
    case Read::Missing: return refused(Problem::Missing, QStringLiteral("Picture file not found: %1").arg(path));
    case Read::NotRegular:
    case Read::Link:
    case Read::NotOwned:
    case Read::NotPrivate: return refused(Problem::NotAFile, QStringLiteral("Not a picture file: %1").arg(path));
    case Read::TooLarge:
      return refused(Problem::TooLarge, QStringLiteral("Picture file too large (%1 bytes): %2").arg(file.size).arg(path));
    case Read::Unreadable: break;
  }
  return refused(Problem::Unreadable, QStringLiteral("Cannot read picture file: %1").arg(file.error));
}

PhotoFile::OpenResult PhotoFile::fromData(const QByteArray& data, const QString& nameForMessages) {
  const QString& name = nameForMessages;
  if (data.isEmpty()) return refused(Problem::NotAPicture, QStringLiteral("Picture file is empty: %1").arg(name));
  ensureAllocationLimit();

  QByteArray format;
  {
    QBuffer probe;
    probe.setData(data);
    probe.open(QIODevice::ReadOnly);
    format = QImageReader::imageFormat(&probe);
  }
  if (format != "png" && format != "jpeg") return refused(Problem::NotAPicture, QStringLiteral("Not a PNG or JPEG picture: %1").arg(name));

  // Before a reader looks past the signature: it reads the chunks before the picture
  // data to tell the size. A file shorter than its chunks say is cut short.
  if (format == "png" && !PictureStructure::pngChunksFit(data))
    return refused(Problem::Damaged, QStringLiteral("Picture file is cut short: %1").arg(name));
  if (format == "jpeg") {
    const int scans = PictureStructure::jpegScanCount(data);
    if (scans > kMaxScans)
      return refused(Problem::Damaged, QStringLiteral("Picture file has too many scans (%1, at most %2): %3").arg(scans).arg(kMaxScans).arg(name));
  }
  const QByteArray decoded = PictureStructure::withoutBulkyMetadata(data, format);

  QBuffer buffer;
  buffer.setData(decoded);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    return refused(Problem::Damaged, QStringLiteral("Damaged picture file (no valid size): %1").arg(name));
  if (static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
    return refused(
        Problem::TooLarge, QStringLiteral("Picture too large (%1 x %2 pixels): %3").arg(size.width()).arg(size.height()).arg(name));
  if (!isComplete(data, format)) return refused(Problem::Damaged, QStringLiteral("Picture file is cut short: %1").arg(name));

  PhotoFile photo;
  photo.data_ = data;
  photo.decoded_ = decoded;
  photo.format_ = format;
  photo.name_ = name;
  photo.storedSize_ = size;
  photo.orientation_ = orientationFromTransformation(reader.transformation());
  return {std::move(photo), QString()};
}

SizeF PhotoFile::shownSize() const {
  const SizeF stored(static_cast<float>(storedSize_.width()), static_cast<float>(storedSize_.height()));
  return imageOrientationIsQuarterTurn(orientation_) ? SizeF(stored.height, stored.width) : stored;
}

ImageLoadResult PhotoFile::decode() const { return decode(QRect(), QSize()); }

ImageLoadResult PhotoFile::decode(const QRect& region, const QSize& scaledSize) const {
  const QRect whole(QPoint(0, 0), storedSize_);
  const QRect part = region.isEmpty() ? whole : region;
  if (!whole.contains(part))
    return {Image(), QStringLiteral("Picture region outside the picture: %1").arg(name_)};
  const QSize size = scaledSize.isEmpty() ? part.size() : scaledSize;
  if (static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
    return {Image(), QStringLiteral("Picture too large (%1 x %2 pixels): %3").arg(size.width()).arg(size.height()).arg(name_)};
  const int reduction = isJpeg() && part != whole ? gridReduction(part.size(), size) : 1;
  if (reduction > 1) return decodeOnGrid(part, size, reduction);
  return read(part, size, size);
}

ImageLoadResult PhotoFile::read(const QRect& part, const QSize& size, const QSize& expected) const {
  const QString stoppedError = QStringLiteral("Decoding given up, no longer wanted: %1").arg(name_);
  QImage bitmap;
  if (isJpeg()) {
    JpegDecoder::Result decoded = JpegDecoder::decode(decoded_, part, size, stopped_);
    if (decoded.stopped) return {Image(), stoppedError};
    if (decoded.bitmap.isNull()) return {Image(), QStringLiteral("Cannot decode picture %1: %2").arg(name_, decoded.error)};
    bitmap = std::move(decoded.bitmap);
  } else if (!PngDecoder::isInterlaced(decoded_)) {
    PngDecoder::Result decoded = PngDecoder::decode(decoded_, part, size, stopped_);
    if (decoded.stopped) return {Image(), stoppedError};
    if (decoded.bitmap.isNull()) return {Image(), QStringLiteral("Cannot decode picture %1: %2").arg(name_, decoded.error)};
    bitmap = std::move(decoded.bitmap);
  } else {
    // An interlaced PNG gives its rows in seven passes over the whole picture, so it
    // is decoded whole by Qt's reader whatever is asked (stopped at its reads).
    StoppableBuffer stoppable(decoded_, stopped_);
    QImageReader reader(&stoppable, format_);
    reader.setAutoTransform(false);
    if (part != QRect(QPoint(0, 0), storedSize_)) reader.setClipRect(part);
    if (size != part.size()) reader.setScaledSize(size);
    const bool done = reader.read(&bitmap) && !bitmap.isNull();
    if (stoppable.wasStopped()) return {Image(), stoppedError};
    if (!done) return {Image(), QStringLiteral("Cannot decode picture %1: %2").arg(name_, reader.errorString())};
  }
  if (bitmap.size() != expected) return {Image(), QStringLiteral("Damaged picture file: %1").arg(name_)};
  return {Image(std::move(bitmap), orientation_, 1.0f), QString()};
}

int PhotoFile::gridReduction(QSize part, QSize size) {
  const double shrink = std::min(double(part.width()) / size.width(), double(part.height()) / size.height());
  // At least twice the size asked is decoded: libjpeg's shrink is no area average,
  // and the one that follows evens out its blocks.
  for (int d : {8, 4, 2})
    if (shrink >= 2 * d) return d;
  return 1;
}

// libjpeg shrinks by 2, 4 or 8 while it decodes, but Qt's reader asks it to only for a
// part whose edges lie on that grid; otherwise it decodes the part at full size and
// shrinks afterwards, which for a face filling a 48-megapixel photo is a bitmap of
// 150 MB. So the part is grown to the grid, decoded shrunk, and the part itself
// taken from that at the size asked: at most about 16 times its pixels are decoded.
ImageLoadResult PhotoFile::decodeOnGrid(const QRect& part, QSize size, int d) const {
  const auto down = [d](int v) { return v / d * d; };
  const auto up = [d](int v) { return (v + d - 1) / d * d; };
  // The right and bottom edges may pass the picture's: the decoder's last column and
  // row of the shrunk picture stand for its last few pixels.
  const QRect grid(QPoint(down(part.x()), down(part.y())), QPoint(up(part.right() + 1) - 1, up(part.bottom() + 1) - 1));
  const QRect shrunk(0, 0, (storedSize_.width() + d - 1) / d, (storedSize_.height() + d - 1) / d);
  const QRect onShrunk = QRect(grid.x() / d, grid.y() / d, grid.width() / d, grid.height() / d).intersected(shrunk);
  const ImageLoadResult piece = read(grid, grid.size() / d, onShrunk.size());
  if (!piece.ok()) return piece;

  // Where the part lies in the shrunk piece, and the piece brought to about the size
  // asked by Qt's area-averaging shrink, so that the last step, bilinear, only moves
  // the part by less than a pixel onto the size asked.
  const QRectF from((part.x() - grid.x()) / double(d), (part.y() - grid.y()) / double(d), part.width() / double(d),
                    part.height() / double(d));
  QImage bitmap = piece.image.bitmap().convertToFormat(QImage::Format_RGB32);
  const double kx = size.width() / from.width(), ky = size.height() / from.height();
  const QSize near(std::max(1, int(std::lround(bitmap.width() * kx))), std::max(1, int(std::lround(bitmap.height() * ky))));
  if (near != bitmap.size()) bitmap = bitmap.scaled(near, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const double sx = double(near.width()) / piece.image.bitmap().width();
  const double sy = double(near.height()) / piece.image.bitmap().height();
  QImage out(size, QImage::Format_RGB32);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The whole piece is drawn, so that the filter at the part's edges reads the pixels
  // beyond them rather than repeating the edge.
  const double tx = size.width() / (from.width() * sx), ty = size.height() / (from.height() * sy);
  painter.drawImage(QRectF(-from.x() * sx * tx, -from.y() * sy * ty, bitmap.width() * tx, bitmap.height() * ty), bitmap);
  painter.end();
  return {Image(std::move(out), orientation_, 1.0f), QString()};
}
