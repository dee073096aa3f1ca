// What a PNG or JPEG file asks of its decoder besides its pixels, read from the file's
// structure alone (markers and chunks, never the picture data): how many scans a
// JPEG makes libjpeg run (each one more pass over the whole picture), whether a PNG's
// chunks lie inside the file, and the file without the metadata Qt's decoders would
// copy into memory several times over (comments, text chunks, extra APP blocks).
// Reads the markers the way libjpeg's reader meets them, so that a count is never
// below the scans libjpeg would run. Stateless; any thread.
#pragma once

#include <QByteArray>

class PictureStructure {
 public:
  // APP2 blocks (an ICC profile, in pieces) kept for the decoder, in bytes in all.
  static constexpr qsizetype kKeptApp2Bytes = 1 << 20;

  // The scans of a JPEG up to its end-of-image mark (or its end); 0 for bytes that do
  // not start as a JPEG.
  static int jpegScanCount(const QByteArray& jpeg);
  // Every chunk of the PNG up to its end chunk lies inside the file. libpng allocates
  // a chunk's length as the file states it before reading the chunk.
  static bool pngChunksFit(const QByteArray& png);
  // The picture's bytes for a decoder ("jpeg" or "png"): the same pixels, orientation
  // and colour profile, without what nothing here reads and Qt would keep in memory:
  // a JPEG's comments, its APP1 blocks after the first (the first holds the EXIF
  // orientation) and APP2 blocks past kKeptApp2Bytes; a PNG's text chunks and
  // suggested palettes. The bytes themselves (shared, not copied) when nothing goes.
  static QByteArray withoutBulkyMetadata(const QByteArray& data, const QByteArray& format);
};
