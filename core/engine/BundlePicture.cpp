#include "core/engine/BundlePicture.h"

#include "platform/ResourceLoader.h"

QImage BundlePicture::named(const QString& fileName) {
  const Image picture = ResourceLoader::imageNamed(fileName);
  return picture.isNull() ? QImage() : picture.uprightBitmap();
}
