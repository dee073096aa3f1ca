// Turns a picture from a server (or one kept on disk from a server) into an Image:
// PNG or JPEG only, and its size, read from the header, checked against the
// caller's limit before a single pixel is decoded, so that a small file claiming
// 10,000 × 10,000 pixels costs nothing. decode() runs on any thread; decodeLater()
// decodes on a worker thread and answers on the main thread, so that no picture
// from outside is ever decoded on the main thread. A stop check (PhotoFile::
// setStopCheck) ends a decode whose picture is no longer wanted.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/PhotoFile.h"

class PictureDecoder {
 public:
  // Icons, ad pictures, profile and album pictures: none needs more on a side.
  static constexpr int kMaxPictureSide = 2048;
  // A photo the user picks: no side limit but the pixel limit of PhotoFile.
  static constexpr int kAnyPhotoSide = 0;

  static ImageLoadResult decode(const QByteArray& data, const QString& name, int maxSide,
                                std::function<bool()> stopped = {});
  // A file of the picture cache: at most the bytes a picture download may bring.
  static ImageLoadResult decodeFile(const QString& path, const QString& name, int maxSide,
                                    std::function<bool()> stopped = {});
  // Decodes on a worker thread; `done` runs on the main thread, never once `context`
  // is gone. Once the application is about to quit, a decode under way gives up, so
  // that the quit never waits for it. Main thread.
  static void decodeLater(const QByteArray& data, const QString& name, int maxSide, QObject* context,
                          std::function<void(const ImageLoadResult&)> done);
  // decodeLater() calls whose answer has not run yet.
  static int pendingCount();
};
