// Writing fixture files inside a test's temporary folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

// Writes `bytes` to `path`, creating its folders; returns the path.
inline QString writeTestFile(const QString& path, const QByteArray& bytes) {
  EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  EXPECT_EQ(f.write(bytes), bytes.size());
  return path;
}

// Pieces of JPEG files: big-endian numbers, an EXIF segment, and its insertion.
inline QByteArray be16(int v) {
  QByteArray b(2, '\0');
  qToBigEndian<quint16>(static_cast<quint16>(v), b.data());
  return b;
}
inline QByteArray be32(quint32 v) {
  QByteArray b(4, '\0');
  qToBigEndian<quint32>(v, b.data());
  return b;
}

// An APP1 segment holding a big-endian TIFF block with one IFD entry, the
// orientation tag (0x0112, SHORT), plus optional bytes after the IFD.
inline QByteArray exifSegment(int orientation, const QByteArray& tail = {}) {
  QByteArray tiff = QByteArray("MM\0\x2A", 4) + be32(8);
  tiff += be16(1);                                                   // one entry
  tiff += be16(0x0112) + be16(3) + be32(1) + be16(orientation) + be16(0);
  tiff += be32(0);                                                   // no next IFD
  tiff += tail;
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  return QByteArray("\xFF\xE1", 2) + be16(payload.size() + 2) + payload;
}

// An APP segment (`marker` 0xE0 to 0xEF) around `payload`.
inline QByteArray appSegment(char marker, const QByteArray& payload) {
  return QByteArray(1, '\xFF') + QByteArray(1, marker) + be16(payload.size() + 2) + payload;
}

// Inserts an APP segment right after the start-of-image marker.
inline QByteArray withSegment(const QByteArray& jpeg, const QByteArray& segment) {
  return jpeg.left(2) + segment + jpeg.mid(2);
}
