// Decodes arbitrary bytes as a photo file: the checks on opening, the whole picture,
// and a part of it at a reduced size, as the photo road asks for them. Besides the
// sanitizers' findings, a picture that comes back larger than asked is a failure.
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

#include "platform/PhotoFile.h"

namespace {
// Larger pictures only cost the fuzzer memory and time; the loader's own limits on
// them are covered by its tests.
constexpr qint64 kLargestDecoded = 4LL * 1000 * 1000;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The JPEG decoder is a Qt plugin, found through the application.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const PhotoFile::OpenResult opened = PhotoFile::fromData(bytes, QStringLiteral("input"));
  if (!opened.ok()) return 0;
  const PhotoFile& photo = *opened.file;
  const QSize stored = photo.storedSize();
  if (qint64(stored.width()) * stored.height() > kLargestDecoded) return 0;

  const ImageLoadResult whole = photo.decode();
  if (whole.ok() && whole.image.bitmap().size() != stored) std::abort();
  const QRect part(stored.width() / 4, stored.height() / 4, std::max(1, stored.width() / 2), std::max(1, stored.height() / 2));
  const QSize reduced(std::max(1, part.width() / 3), std::max(1, part.height() / 3));
  const ImageLoadResult piece = photo.decode(part, reduced);
  if (piece.ok() && piece.image.bitmap().size() != reduced) std::abort();
  return 0;
}
