#include "platform/ImageLoader.h"

namespace {
ImageLoadResult decoded(const PhotoFile::OpenResult& opened) {
  if (!opened.ok()) return {Image(), opened.error};
  return opened.file->decode();
}
}  // namespace

ImageLoadResult ImageLoader::load(const QString& path) { return decoded(PhotoFile::open(path)); }

ImageLoadResult ImageLoader::loadFromData(const QByteArray& data, const QString& nameForMessages) {
  return decoded(PhotoFile::fromData(data, nameForMessages));
}
