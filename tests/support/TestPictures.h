// Pictures as encoded bytes, for fake servers to hand out.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <zlib.h>

inline QByteArray pngBytes(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A true PNG of `width` x `height` black pixels, at one bit per pixel or in 8-bit
// RGB: a few (or a few hundred) kilobytes on the wire that a decoder would turn
// into width x height x 4 bytes.
inline QByteArray hugePlainPng(int width, int height, bool rgb = false) {
  const auto be32 = [](quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
  };
  const auto chunk = [&](const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    const quint32 crc = static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
    return be32(static_cast<quint32>(data.size())) + typed + be32(crc);
  };
  QByteArray header = be32(static_cast<quint32>(width)) + be32(static_cast<quint32>(height));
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
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}
