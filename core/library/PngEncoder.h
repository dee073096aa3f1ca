// PNG encoding tuned for the library's saves: one filter for every row ("up") and
// zlib's fastest level, about twice as fast as an adaptive encoder for files a few
// percent larger. The picture is written as shown (orientation applied), 8-bit RGBA.
#pragma once

#include <QByteArray>

#include "platform/Image.h"

class PngEncoder {
 public:
  // Empty for a null image or when encoding fails.
  static QByteArray encode(const Image& image);
};
