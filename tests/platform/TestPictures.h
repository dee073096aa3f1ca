// Pictures for tests that compare resamplings: a pattern without symmetry whose
// colours change slowly, its JPEG, the largest difference between two pictures, and
// what Qt's reader makes of a part of a picture.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>

// Two good resamplings of this pattern differ by a level or two at most.
inline QImage slowPattern(int w, int h) {
  QImage p(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128 + int(100 * std::sin(x / 37.0) * std::cos(y / 53.0))));
  return p;
}

inline QByteArray jpegOf(const QImage& picture, int quality = 95) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", quality);
  return bytes;
}

// The largest difference of one channel between two pictures of one size (256 when
// the sizes differ).
inline int maxDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size()) return 256;
  int worst = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

// What Qt's reader makes of `part` (the whole when empty) of a picture in `format` at
// `size` (the part's own when empty), asked the way the photo road asked it.
inline QImage qtReaderDecode(const QByteArray& bytes, const char* format, const QRect& part, const QSize& size) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(false);
  const QRect whole(QPoint(0, 0), reader.size());
  const QRect clip = part.isEmpty() ? whole : part;
  if (clip != whole) reader.setClipRect(clip);
  if (!size.isEmpty() && size != clip.size()) reader.setScaledSize(size);
  return reader.read();
}
