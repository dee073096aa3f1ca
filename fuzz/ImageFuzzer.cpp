// Decodes arbitrary bytes as a picture file the way the application's roads do: the
// checks on opening; a picture that may come from a server (at most 2048 on a side,
// progressive JPEGs included) decoded whole, as the picture cache decodes it; and for
// every size the photo road's decodes, each at a reduced size: the copy the face
// detector looks at and a part of the picture. The checks bound the work (pixels,
// scans) and the reduced decodes shrink in the decoder, so no input is skipped for its
// size. Besides the sanitizers' findings, a picture that comes back at another size
// than asked is a failure.
#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/PhotoFile.h"
#include "platform/net/PictureDecoder.h"

namespace {
// The face detector's copy: the longer side at most this.
constexpr int kDetectionSide = 320;

QSize detectionSize(QSize stored) {
  const int longer = std::max(stored.width(), stored.height());
  if (longer <= kDetectionSide) return stored;
  return QSize(std::max(1, int(qint64(stored.width()) * kDetectionSide / longer)),
               std::max(1, int(qint64(stored.height()) * kDetectionSide / longer)));
}

void expectSize(const ImageLoadResult& result, QSize size) {
  if (result.ok() && result.image.bitmap().size() != size) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt's JPEG plugin, which reads a JPEG's header, is found through the application.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const PhotoFile::OpenResult opened = PhotoFile::fromData(bytes, QStringLiteral("input"));
  if (!opened.ok()) return 0;
  const PhotoFile& photo = *opened.file;
  const QSize stored = photo.storedSize();

  const int side = PictureDecoder::kMaxPictureSide;
  if (stored.width() <= side && stored.height() <= side) expectSize(photo.decode(), stored);

  const QSize copy = detectionSize(stored);
  expectSize(photo.decode(QRect(), copy), copy);
  const QRect part(stored.width() / 4, stored.height() / 4, std::max(1, stored.width() / 2), std::max(1, stored.height() / 2));
  const QSize reduced = detectionSize(QSize(std::max(1, part.width() / 3), std::max(1, part.height() / 3)));
  expectSize(photo.decode(part, reduced), reduced);
  return 0;
}
