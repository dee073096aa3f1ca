#include "platform/net/ImageDownloadCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"

namespace {
ImageDownloadCache* installed = nullptr;

float scaleFor(const QUrl& url) {
  const QString name = QFileInfo(url.path()).completeBaseName();
  return name.endsWith(QLatin1String("@2x")) ? 2.0f : 1.0f;
}

Image withScale(const Image& image, float scale) {
  return image.isNull() ? image : Image(image.bitmap(), image.orientation(), scale);
}
}  // namespace

ImageDownloadCache::ImageDownloadCache(const QString& folder, qint64 maxBytes, HttpClient& client, QObject* parent)
    : QObject(parent), folder_(folder), maxBytes_(maxBytes), client_(client) {}

ImageDownloadCache::~ImageDownloadCache() = default;

ImageDownloadCache& ImageDownloadCache::shared() {
  if (installed) return *installed;
  static QPointer<ImageDownloadCache> application;
  if (!application) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tarvek/images");
    application = new ImageDownloadCache(folder, kDefaultMaxBytes, HttpClient::shared(), &HttpClient::shared());
  }
  return *application;
}

void ImageDownloadCache::setShared(ImageDownloadCache* cache) { installed = cache; }

QString ImageDownloadCache::pathFor(const QUrl& url) const {
  const QByteArray key = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
  return QDir(folder_).filePath(QString::fromLatin1(key.toHex()));
}

bool ImageDownloadCache::contains(const QUrl& url) const { return QFileInfo(pathFor(url)).isFile(); }

Image ImageDownloadCache::cachedImage(const QUrl& url) {
  const QString path = pathFor(url);
  if (!QFileInfo(path).isFile()) return Image();
  const ImageLoadResult loaded = ImageLoader::load(path);
  if (!loaded.ok()) {
    Log::write(QStringLiteral("ImageDownloadCache: dropping a damaged picture of %1: %2")
                   .arg(HttpClient::loggableUrl(url), loaded.error));
    AtomicFile::remove(path);
    return Image();
  }
  // Marks it as recently used, so that trimming keeps it.
  QFile file(path);
  if (file.open(QIODevice::ReadWrite)) file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  return withScale(loaded.image, scaleFor(url));
}

void ImageDownloadCache::prefetch(const QUrl& url) {
  if (contains(url) || pending_.contains(url)) return;
  pending_.insert(url, {});
  download(url);
}

void ImageDownloadCache::loadImage(const QUrl& url, QObject* context, std::function<void(const Image&)> done) {
  Waiter waiter{context != nullptr, context, std::move(done)};
  if (!pending_.contains(url)) {
    const Image here = cachedImage(url);
    if (!here.isNull()) {
      MainThread::post([waiter, here] {
        if (!waiter.hasContext || waiter.context) waiter.done(here);
      });
      return;
    }
    pending_.insert(url, {});
    pending_[url].append(std::move(waiter));
    download(url);
    return;
  }
  pending_[url].append(std::move(waiter));
}

void ImageDownloadCache::setImageOf(ImageView* view, const QUrl& url) {
  QPointer<ImageView> target(view);
  loadImage(url, view, [target](const Image& image) {
    if (target && !image.isNull()) target->setImage(image);
  });
}

void ImageDownloadCache::download(const QUrl& url) {
  client_.send(
      HttpRequest::forPicture(url),
      [this, url](const HttpResponse& response) {
        if (response.failed()) {
          Log::write(QStringLiteral("ImageDownloadCache: %1").arg(response.errorString));
          finished(url, Image());
          return;
        }
        if (!response.isOk()) {
          Log::write(QStringLiteral("ImageDownloadCache: %1 answered status %2")
                         .arg(HttpClient::loggableUrl(url), QString::number(response.statusCode)));
          finished(url, Image());
          return;
        }
        const ImageLoadResult decoded = ImageLoader::loadFromData(response.body, HttpClient::loggableUrl(url));
        if (!decoded.ok()) {
          Log::write(QStringLiteral("ImageDownloadCache: not kept: %1").arg(decoded.error));
          finished(url, Image());
          return;
        }
        store(pathFor(url), response.body);
        finished(url, withScale(decoded.image, scaleFor(url)));
      },
      this);
}

void ImageDownloadCache::finished(const QUrl& url, const Image& image) {
  const QList<Waiter> waiters = pending_.take(url);
  for (const Waiter& waiter : waiters)
    if (!waiter.hasContext || waiter.context) waiter.done(image);
}

void ImageDownloadCache::store(const QString& path, const QByteArray& data) {
  if (data.size() > maxBytes_) return;
  if (!QDir().mkpath(folder_)) {
    Log::write(QStringLiteral("ImageDownloadCache: cannot create \"%1\"").arg(folder_));
    return;
  }
  QString error;
  if (!AtomicFile::writeFile(path, data, &error)) {
    Log::write(QStringLiteral("ImageDownloadCache: cannot keep a picture: %1").arg(error));
    return;
  }
  trim(path);
}

qint64 ImageDownloadCache::sizeOnDisk() const {
  qint64 total = 0;
  for (const QFileInfo& info : QDir(folder_).entryInfoList(QDir::Files)) total += info.size();
  return total;
}

void ImageDownloadCache::trim(const QString& keep) {
  QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files);
  qint64 total = 0;
  for (const QFileInfo& info : files) total += info.size();
  if (total <= maxBytes_) return;
  std::sort(files.begin(), files.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
  for (const QFileInfo& info : files) {
    if (total <= maxBytes_) break;
    if (info.filePath() == keep) continue;
    if (AtomicFile::remove(info.filePath())) total -= info.size();
  }
}
