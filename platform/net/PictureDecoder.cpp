#include "platform/net/PictureDecoder.h"

#include <QPointer>
#include <QThreadPool>
#include <atomic>

#include "platform/ApplicationQuit.h"
#include "platform/MainThread.h"
#include "platform/RegularFile.h"
#include "platform/net/HttpRequest.h"

namespace {
std::atomic<int> laterCount{0};
}  // namespace

int PictureDecoder::pendingCount() { return laterCount.load(); }

ImageLoadResult PictureDecoder::decode(const QByteArray& data, const QString& name, int maxSide,
                                       std::function<bool()> stopped) {
  PhotoFile::OpenResult opened = PhotoFile::fromData(data, name);
  if (!opened.ok()) return {Image(), opened.error};
  opened.file->setStopCheck(std::move(stopped));
  const QSize size = opened.file->storedSize();
  if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide)) {
    return {Image(), QStringLiteral("Picture too large for its use (%1 x %2 pixels, at most %3 x %3): %4")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(maxSide)
                         .arg(name)};
  }
  return opened.file->decode();
}

ImageLoadResult PictureDecoder::decodeFile(const QString& path, const QString& name, int maxSide,
                                           std::function<bool()> stopped) {
  const RegularFileRead file = RegularFile::read(path, HttpRequest::kPictureMaxBytes);
  if (!file.ok()) return {Image(), file.error};
  return decode(file.data, name, maxSide, std::move(stopped));
}

void PictureDecoder::decodeLater(const QByteArray& data, const QString& name, int maxSide, QObject* context,
                                 std::function<void(const ImageLoadResult&)> done) {
  const bool hasContext = context != nullptr;
  QPointer<QObject> guard(context);
  // Once the application quits, a decode under way gives up: its answer would only
  // reach screens that are going, and the application object waits for its thread
  // pool before it goes. Asked here first, so that the quit is watched before it starts.
  ApplicationQuit::begun();
  ++laterCount;
  QThreadPool::globalInstance()->start([data, name, maxSide, hasContext, guard, done = std::move(done)] {
    const ImageLoadResult result = decode(data, name, maxSide, &ApplicationQuit::begun);
    MainThread::post([result, hasContext, guard, done] {
      --laterCount;
      if (!hasContext || guard) done(result);
    });
  });
}
