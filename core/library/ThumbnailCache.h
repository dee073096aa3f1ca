// Thumbnails of the library's entries, decoded on a thread of the cache's own and kept,
// the most recently used first, up to a number of bytes, so that a scrolling grid never
// decodes on the main thread: it asks for the thumbnails of the cells coming into view,
// shows what is ready and hears of the rest as each is decoded. Each is kept ready to
// draw: at the size it is shown (when the cache is given one), premultiplied, so that
// painting it is a plain copy. The latest request is
// decoded first, and a request that has waited behind many newer ones is dropped (the
// cell that asked has long scrolled away; asking again queues it anew). A file that
// changed on disk since it was decoded (a new result) is decoded again; a missing or
// unreadable file is a null thumbnail. Ask and hear on the main thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Geometry.h"
#include "platform/Image.h"

class ThumbnailCache {
 public:
  // About 100 phone thumbnails (220 x 330 pixels): a few screens of the grid.
  static constexpr qint64 kDefaultBytes = 32LL * 1024 * 1024;
  // Requests waiting beyond this many are dropped, the oldest first.
  static constexpr int kMaxWaiting = 48;

  // Hears, on the main thread, the path of each thumbnail decoded.
  using Ready = std::function<void(const QString& path)>;

  // `shownSize`: points a thumbnail fills on screen, `pixelsPerPoint` the screen's;
  // an empty size keeps thumbnails as decoded.
  explicit ThumbnailCache(Ready ready, SizeF shownSize = SizeF(), float pixelsPerPoint = 1.0f,
                          qint64 maxBytes = kDefaultBytes);
  // Waits for the decode under way, if any; no Ready call comes after it returns.
  ~ThumbnailCache();
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  // The thumbnail when it is decoded and its file is unchanged (null for a missing
  // file); otherwise nothing, and its decoding is queued.
  std::optional<Image> thumbnail(const QString& path);
  // Requests whose Ready call has not run yet.
  int waiting() const;
  // Bytes of the thumbnails kept.
  qint64 bytesKept() const;

 private:
  // What identifies a file's content: a file rewritten has another time or size.
  struct Stamp {
    qint64 modified = -1;
    qint64 size = -1;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct Kept {
    Stamp stamp;
    Image image;
    qint64 bytes = 0;
    std::list<QString>::iterator use;
  };
  static Stamp stampOf(const QString& path);
  // The decoded thumbnail as it is drawn: upright, premultiplied, at the shown size.
  Image readyToDraw(const Image& decoded) const;
  void work();
  // Main thread: the Ready calls of everything decoded since the last time.
  void deliver();
  void keep(const QString& path, const Stamp& stamp, const Image& image);

  const Ready ready_;
  const SizeF shownSize_;
  const float pixelsPerPoint_;
  const qint64 maxBytes_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  QHash<QString, Kept> kept_;
  std::list<QString> uses_;  // most recent first
  qint64 bytes_ = 0;
  std::deque<QString> waiting_;  // newest at the back
  QStringList decoded_;          // decoded, their Ready call not run yet
  bool stopping_ = false;
  // Gone with the cache: a decode that ends meanwhile tells nobody.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::thread worker_;
};
