#include "core/library/ThumbnailCache.h"

#include <QFileInfo>
#include <QPainter>

#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

ThumbnailCache::ThumbnailCache(Ready ready, SizeF shownSize, float pixelsPerPoint, qint64 maxBytes)
    : ready_(std::move(ready)),
      shownSize_(shownSize),
      pixelsPerPoint_(pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f),
      maxBytes_(maxBytes),
      worker_([this] { work(); }) {}

ThumbnailCache::~ThumbnailCache() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

ThumbnailCache::Stamp ThumbnailCache::stampOf(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return Stamp();
  return Stamp{info.lastModified().toMSecsSinceEpoch(), info.size()};
}

std::optional<Image> ThumbnailCache::thumbnail(const QString& path) {
  const Stamp stamp = stampOf(path);
  // Nothing to decode: the cell shows the empty picture of a missing thumbnail.
  if (stamp == Stamp()) return Image();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = kept_.find(path);
    if (found != kept_.end() && found->stamp == stamp) {
      uses_.splice(uses_.begin(), uses_, found->use);
      return found->image;
    }
    // Asked again: it moves to the front of the queue.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (*it == path) {
        waiting_.erase(it);
        break;
      }
    }
    waiting_.push_back(path);
    if (waiting_.size() > static_cast<std::size_t>(kMaxWaiting)) waiting_.pop_front();
  }
  wake_.notify_one();
  return std::nullopt;
}

int ThumbnailCache::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(waiting_.size() + decoded_.size());
}

qint64 ThumbnailCache::bytesKept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

void ThumbnailCache::work() {
  for (;;) {
    QString path;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      // Still counted as waiting until it is kept, so that nobody sees it neither
      // waiting nor ready.
      path = waiting_.back();
    }
    const Stamp stamp = stampOf(path);
    Image image;
    if (stamp != Stamp()) {
      const ImageLoadResult loaded = ImageLoader::load(path);
      if (loaded.ok()) image = readyToDraw(loaded.image);
      else Log::write(QStringLiteral("ThumbnailCache: %1").arg(loaded.error));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      keep(path, stamp, image);
      for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (*it == path) {
          waiting_.erase(it);
          break;
        }
      }
      decoded_ << path;
      // One hand-off carries every thumbnail decoded until it runs.
      if (decoded_.size() > 1) continue;
    }
    MainThread::post([this, alive = std::weak_ptr<char>(alive_)] {
      if (!alive.expired()) deliver();
    });
  }
}

Image ThumbnailCache::readyToDraw(const Image& decoded) const {
  QImage upright = decoded.uprightBitmap();
  const QSize pixels(qRound(shownSize_.width * pixelsPerPoint_), qRound(shownSize_.height * pixelsPerPoint_));
  if (pixels.isEmpty()) return Image(std::move(upright), ImageOrientation::Up, decoded.scale());
  if (upright.size() == pixels) return Image(std::move(upright), ImageOrientation::Up, pixelsPerPoint_);
  // Scaled as a view draws it (the painter's smooth scaling), so it looks the same.
  QImage shown(pixels, QImage::Format_ARGB32_Premultiplied);
  shown.fill(Qt::transparent);
  {
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0.0, 0.0), QSizeF(pixels)), upright);
  }
  return Image(std::move(shown), ImageOrientation::Up, pixelsPerPoint_);
}

void ThumbnailCache::deliver() {
  QStringList decoded;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    decoded.swap(decoded_);
  }
  if (!ready_) return;
  for (const QString& path : decoded) ready_(path);
}

void ThumbnailCache::keep(const QString& path, const Stamp& stamp, const Image& image) {
  auto found = kept_.find(path);
  if (found != kept_.end()) {
    bytes_ -= found->bytes;
    uses_.erase(found->use);
    kept_.erase(found);
  }
  uses_.push_front(path);
  Kept kept{stamp, image, image.isNull() ? 0 : qint64(image.bitmap().sizeInBytes()), uses_.begin()};
  bytes_ += kept.bytes;
  kept_.insert(path, kept);
  // The least recently used go; the one just kept stays whatever its size.
  while (bytes_ > maxBytes_ && uses_.size() > 1) {
    const QString oldest = uses_.back();
    uses_.pop_back();
    bytes_ -= kept_.value(oldest).bytes;
    kept_.remove(oldest);
  }
}
