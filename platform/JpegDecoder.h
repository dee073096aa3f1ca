// Decodes a JPEG held in memory through libjpeg with the settings Qt's JPEG reader
// uses (the same library underneath, so the same pixels), but with a stop check that
// libjpeg asks all along: at every row of the pass that reads the scans of a
// progressive file and at every row given out. A stop unwinds out of libjpeg at once
// and frees all it holds, so a decode nobody wants any more costs at most a row of
// work, where Qt's reader runs its whole output pass first. Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class JpegDecoder {
 public:
  struct Result {
    QImage bitmap;  // null unless the decode came to its end
    QString error;  // libjpeg's words on failure; empty on success or stop
    bool stopped = false;
    // Rows libjpeg gave out (at its reduced size) before the end or the stop.
    int rowsGiven = 0;
  };

  // `part` of the picture as stored (the whole when empty) at `size` (the part's own
  // when empty): libjpeg shrinks by 2, 4 or 8 while decoding when `part` lies on that
  // grid (or by any eighth for the whole picture), the rest is a smooth Qt scale.
  // Greyscale comes out as Format_Grayscale8, colour and CMYK as Format_RGB32, with
  // the file's colour profile and density. `stopped` (may be empty) is asked on this
  // thread; once it answers true the decode ends with `stopped` set.
  static Result decode(const QByteArray& jpeg, const QRect& part, const QSize& size,
                       const std::function<bool()>& stopped);
};
