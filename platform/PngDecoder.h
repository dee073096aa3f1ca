// Decodes a PNG held in memory through libpng, row by row, with the settings and
// pixel formats Qt's PNG reader uses (the same library underneath), but keeping only
// what the caller asked for: the rows and columns of `part`, reduced as they arrive
// when a much smaller size is asked, so that a reduced decode of a huge picture never
// holds it whole. A stop check is asked before every row and at every read of the
// file; a stop unwinds out of libpng at once. Interlaced files (whose rows come in
// seven passes over the whole picture) are not decoded here: see isInterlaced.
// Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class PngDecoder {
 public:
  struct Result {
    QImage bitmap;  // null unless the decode came to its end
    QString error;  // libpng's words on failure; empty on success or stop
    bool stopped = false;
    // Rows libpng gave out before the end or the stop.
    int rowsGiven = 0;
  };

  // Whether the picture is stored interlaced, read from its header.
  static bool isInterlaced(const QByteArray& png);

  // `part` of the picture (the whole when empty) at `size` (the part's own when
  // empty), in the format Qt's reader gives (Mono, Indexed8, Grayscale8/16, RGB32,
  // ARGB32, RGBX64, RGBA64), with the file's colour space and density.
  //  - The whole picture of 8-bit colour shrunk: averaged in the reading as Qt's
  //    reader does, the same pixels.
  //  - A part (or a picture of other kinds) shrunk by more than two both ways: its
  //    rows averaged down as they arrive, as Qt's smooth scale averages the part
  //    (a level or two apart: no fixed-point steps), in the format that scale gives,
  //    but for a colour table, whose averages are kept in RGB32 or premultiplied
  //    ARGB32 rather than squeezed back into a table.
  //  - Anything else: the part's rows at their own size, then Qt's smooth scale, the
  //    same pixels.
  // `stopped` (may be empty) is asked on this thread; once it answers true the decode
  // ends with `stopped` set. Rows below the part are never decoded.
  static Result decode(const QByteArray& png, const QRect& part, const QSize& size,
                       const std::function<bool()>& stopped);
};
