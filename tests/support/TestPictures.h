// Pictures as encoded bytes, for fake servers to hand out.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <zlib.h>

// The picture encoded as `format` ("png", "jpeg"), a JPEG in progressive scans when
// asked, at the writer's default quality unless one is given.
inline QByteArray encodedPicture(const QImage& image, const char* format, bool progressive = false, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

inline QByteArray pngBytes(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  return encodedPicture(image, "png");
}

inline QByteArray bigEndian32(quint32 v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(bytes, 4);
}

// A PNG chunk: length, type, data and checksum.
inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
  const QByteArray typed = type + data;
  const quint32 crc =
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
  return bigEndian32(static_cast<quint32>(data.size())) + typed + bigEndian32(crc);
}

// A true PNG of `width` x `height` black pixels, at one bit per pixel or in 8-bit
// RGB: a few (or a few hundred) kilobytes on the wire that a decoder would turn
// into width x height x 4 bytes.
inline QByteArray hugePlainPng(int width, int height, bool rgb = false) {
  QByteArray header = bigEndian32(static_cast<quint32>(width)) + bigEndian32(static_cast<quint32>(height));
  // Bit depth and colour type, then deflate, no filter, no interlace.
  header += rgb ? QByteArray("\x08\x02\x00\x00\x00", 5) : QByteArray("\x01\x00\x00\x00\x00", 5);
  // Each row: a filter byte, then the row's pixels, all zero.
  const qsizetype rowBytes = rgb ? qsizetype(width) * 3 : (width + 7) / 8;
  const QByteArray raw(static_cast<qsizetype>(height) * (1 + rowBytes), '\0');
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  QByteArray packed(static_cast<qsizetype>(packedSize), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.constData()),
            static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  packed.resize(static_cast<qsizetype>(packedSize));
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed) + pngChunk("IEND", {});
}

// A progressive JPEG of one flat colour: ten scans, the last ones a few bytes each.
inline QByteArray progressiveJpegBytes(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return encodedPicture(image, "jpeg", true);
}

// The JPEG with its last scan given `times` more times before its end mark, each
// copy after `between` (bytes that a decoder skips, such as fill bytes 0xFF): every
// copy is one more pass of the decoder over the whole picture.
inline QByteArray withLastScanRepeated(const QByteArray& jpeg, int times, const QByteArray& between = {}) {
  const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
  const QByteArray scan = between + jpeg.mid(last, end - last);
  QByteArray out = jpeg.left(end);
  out.reserve(out.size() + scan.size() * times + 2);
  for (int i = 0; i < times; ++i) out += scan;
  return out + jpeg.mid(end);
}
