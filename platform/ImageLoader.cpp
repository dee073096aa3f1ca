#include "platform/ImageLoader.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

#include "platform/RegularFile.h"

namespace {

ImageLoadResult failure(const QString& message) { return {Image(), message}; }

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
    const qint64 mb = ImageLoader::kMaxPixels * 4 / (1024 * 1024) + 64;
    if (QImageReader::allocationLimit() < mb) QImageReader::setAllocationLimit(static_cast<int>(mb));
    return true;
  }();
  (void)once;
}

}  // namespace

ImageLoadResult ImageLoader::load(const QString& path) {
  using Problem = RegularFileRead::Problem;
  const RegularFileRead file = RegularFile::read(path, kMaxFileBytes);
  switch (file.problem) {
    case Problem::None: return loadFromData(file.data, path);
    case Problem::Missing: return failure(QStringLiteral("Picture file not found: %1").arg(path));
    case Problem::NotRegular:
    case Problem::Link:
    case Problem::NotOwned: return failure(QStringLiteral("Not a picture file: %1").arg(path));
    case Problem::TooLarge: return failure(QStringLiteral("Picture file too large (%1 bytes): %2").arg(file.size).arg(path));
    case Problem::Unreadable: break;
  }
  return failure(QStringLiteral("Cannot read picture file: %1").arg(file.error));
}

ImageLoadResult ImageLoader::loadFromData(const QByteArray& data, const QString& nameForMessages) {
  const QString& name = nameForMessages;
  if (data.isEmpty()) return failure(QStringLiteral("Picture file is empty: %1").arg(name));
  ensureAllocationLimit();

  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);

  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg")
    return failure(QStringLiteral("Not a PNG or JPEG picture: %1").arg(name));

  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    return failure(QStringLiteral("Damaged picture file (no valid size): %1").arg(name));
  if (static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
    return failure(QStringLiteral("Picture too large (%1 x %2 pixels): %3").arg(size.width()).arg(size.height()).arg(name));
  if (!isComplete(data, format)) return failure(QStringLiteral("Picture file is cut short: %1").arg(name));

  const ImageOrientation orientation = orientationFromTransformation(reader.transformation());
  QImage bitmap;
  if (!reader.read(&bitmap) || bitmap.isNull())
    return failure(QStringLiteral("Cannot decode picture %1: %2").arg(name, reader.errorString()));
  if (bitmap.size() != size) return failure(QStringLiteral("Damaged picture file: %1").arg(name));
  return {Image(std::move(bitmap), orientation, 1.0f), QString()};
}
