#include "platform/net/ImageDownloadCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "platform/net/CacheFolderIndex.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PictureDecoder.h"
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

// Marks the file as used now, so that trimming keeps it longest, in this run and the
// next ones (which read the order from the file times).
void touch(CacheFolderIndex& index, const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadWrite)) file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  index.used(QFileInfo(path).fileName());
}

void drop(CacheFolderIndex& index, const QString& path) {
  AtomicFile::remove(path);
  index.removed(QFileInfo(path).fileName());
}

void store(CacheFolderIndex& index, const QString& folder, qint64 maxBytes, const QString& path, const QByteArray& data) {
  if (data.size() > maxBytes) return;
  if (!QDir().mkpath(folder)) {
    Log::write(QStringLiteral("ImageDownloadCache: cannot create \"%1\"").arg(folder));
    return;
  }
  QString error;
  if (!AtomicFile::writeFile(path, data, &error)) {
    Log::write(QStringLiteral("ImageDownloadCache: cannot keep a picture: %1").arg(error));
    return;
  }
  const QString kept = QFileInfo(path).fileName();
  index.added(kept, data.size());
  // The pictures used longest ago go until the folder fits.
  while (index.totalBytes() > maxBytes) {
    const QString oldest = index.oldestBut(kept);
    if (oldest.isEmpty()) break;
    drop(index, QDir(folder).filePath(oldest));
  }
}
}  // namespace

ImageDownloadCache::ImageDownloadCache(const QString& folder, qint64 maxBytes, HttpClient& client, QObject* parent)
    : QObject(parent),
      folder_(folder),
      maxBytes_(maxBytes),
      client_(client),
      decoded_(static_cast<qsizetype>(kDecodedMaxBytes / 1024)),
      index_(std::make_shared<CacheFolderIndex>(folder)),
      worker_(std::make_unique<SerialQueue>()) {}

ImageDownloadCache::~ImageDownloadCache() {
  // The worker's decode under way gives up and the queued ones never start, so that
  // going (the program quitting) waits for no picture.
  *open_ = false;
  worker_.reset();
}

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

void ImageDownloadCache::prefetch(const QUrl& url) {
  if (decoded_.contains(url) || pending_.contains(url) || contains(url)) return;
  pending_.insert(url, {});
  download(url);
}

void ImageDownloadCache::loadImage(const QUrl& url, QObject* context, std::function<void(const Image&)> done) {
  Waiter waiter{context != nullptr, context, std::move(done)};
  if (const Image* here = decoded_.object(url)) {
    const Image image = *here;
    const QString path = pathFor(url);
    worker_->async([index = index_, path] { touch(*index, path); });
    MainThread::post([waiter, image] {
      if (!waiter.hasContext || waiter.context) waiter.done(image);
    });
    return;
  }
  const bool underWay = pending_.contains(url);
  pending_[url].append(std::move(waiter));
  if (underWay) return;
  if (contains(url)) {
    readFromDisk(url);
  } else {
    download(url);
  }
}

void ImageDownloadCache::setImageOf(ImageView* view, const QUrl& url) {
  QPointer<ImageView> target(view);
  loadImage(url, view, [target](const Image& image) {
    if (target && !image.isNull()) target->setImage(image);
  });
}

void ImageDownloadCache::readFromDisk(const QUrl& url) {
  QPointer<ImageDownloadCache> self(this);
  const QString path = pathFor(url);
  const QString name = HttpClient::loggableUrl(url);
  worker_->async([self, open = open_, index = index_, url, path, name] {
    if (!*open) return;
    const ImageLoadResult read =
        PictureDecoder::decodeFile(path, name, PictureDecoder::kMaxPictureSide, [open] { return !*open; });
    if (!*open) return;  // given up: the file is kept as it is
    if (read.ok()) {
      touch(*index, path);
    } else {
      Log::write(QStringLiteral("ImageDownloadCache: dropping the kept picture of %1: %2").arg(name, read.error));
      drop(*index, path);
    }
    MainThread::post([self, open, url, read] {
      if (!*open || !self) return;
      if (read.ok()) {
        self->finished(url, withScale(read.image, scaleFor(url)));
      } else {
        self->download(url);
      }
    });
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
        decodeAnswer(url, response.body);
      },
      this);
}

void ImageDownloadCache::decodeAnswer(const QUrl& url, const QByteArray& body) {
  QPointer<ImageDownloadCache> self(this);
  const QString folder = folder_;
  const qint64 maxBytes = maxBytes_;
  const QString path = pathFor(url);
  worker_->async([self, open = open_, index = index_, url, body, folder, maxBytes, path] {
    if (!*open) return;
    const ImageLoadResult decoded = PictureDecoder::decode(body, HttpClient::loggableUrl(url),
                                                           PictureDecoder::kMaxPictureSide, [open] { return !*open; });
    if (!*open) return;
    if (decoded.ok()) {
      store(*index, folder, maxBytes, path, body);
    } else {
      Log::write(QStringLiteral("ImageDownloadCache: not kept: %1").arg(decoded.error));
    }
    MainThread::post([self, open, url, decoded] {
      if (*open && self) self->finished(url, withScale(decoded.image, scaleFor(url)));
    });
  });
}

void ImageDownloadCache::finished(const QUrl& url, const Image& image) {
  if (!image.isNull()) {
    const qint64 kib = std::max<qint64>(1, image.bitmap().sizeInBytes() / 1024);
    decoded_.insert(url, new Image(image), static_cast<qsizetype>(kib));
  }
  const QList<Waiter> waiters = pending_.take(url);
  for (const Waiter& waiter : waiters)
    if (!waiter.hasContext || waiter.context) waiter.done(image);
}

qint64 ImageDownloadCache::sizeOnDisk() const {
  qint64 total = 0;
  for (const QFileInfo& info : QDir(folder_).entryInfoList(QDir::Files)) total += info.size();
  return total;
}
