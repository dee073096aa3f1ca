// Pictures from the network (product icons, ad pictures, profile and album
// pictures), kept on disk so that each URL is downloaded once and later views are
// served from the disk, and kept decoded in memory so that each is decoded once a
// run. Decoding and the folder's files are the work of a thread of the cache's
// own: no picture is decoded on the main thread. Only answers that are PNG or JPEG
// pictures of at most PictureDecoder::kMaxPictureSide on a side are kept (the size
// is read from the header before decoding); the folder is bounded in size, and past
// the bound the pictures used longest ago are removed. Downloads go through
// HttpClient with the picture limits. A URL whose path names an "@2x" picture gives
// an image of scale 2. Main thread only.
#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/Image.h"

class CacheFolderIndex;
class HttpClient;
class ImageView;
class SerialQueue;

class ImageDownloadCache : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kDefaultMaxBytes = 64LL << 20;
  // Decoded pictures kept in memory, in bytes of bitmap.
  static constexpr qint64 kDecodedMaxBytes = 48LL << 20;

  // Keeps pictures in `folder` (created when needed), at most `maxBytes` in all.
  ImageDownloadCache(const QString& folder, qint64 maxBytes, HttpClient& client, QObject* parent = nullptr);
  ~ImageDownloadCache() override;

  // The application's cache, in the user's cache folder, unless a test installed
  // another with setShared (kept alive by the test while installed; nullptr
  // restores the application's).
  static ImageDownloadCache& shared();
  static void setShared(ImageDownloadCache* cache);

  // Downloads the picture unless it is here or already on its way.
  void prefetch(const QUrl& url);
  // Runs `done` once, on a later turn of the main loop, with the picture or with a
  // null image when it cannot be had; never once `context` is gone.
  void loadImage(const QUrl& url, QObject* context, std::function<void(const Image&)> done);
  // Puts the picture into the view once it is here; a view gone by then is left alone.
  void setImageOf(ImageView* view, const QUrl& url);

  // The picture is kept on disk.
  bool contains(const QUrl& url) const;
  // Pictures on their way (downloading, reading or decoding), whose waiters have
  // not been answered yet.
  int pendingCount() const { return static_cast<int>(pending_.size()); }
  qint64 sizeOnDisk() const;
  QString folder() const { return folder_; }

 private:
  struct Waiter {
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void(const Image&)> done;
  };

  QString pathFor(const QUrl& url) const;
  // Decodes the file kept on disk; a damaged or refused one is removed and the
  // picture downloaded again.
  void readFromDisk(const QUrl& url);
  void download(const QUrl& url);
  // Decodes a downloaded picture, and keeps it on disk when it is one.
  void decodeAnswer(const QUrl& url, const QByteArray& body);
  // Keeps the decoded picture and answers everyone who waits for it.
  void finished(const QUrl& url, const Image& image);

  QString folder_;
  qint64 maxBytes_;
  HttpClient& client_;
  // Downloads and reads under way, by URL, with those who wait for them.
  QHash<QUrl, QList<Waiter>> pending_;
  // Costs in KiB of bitmap.
  QCache<QUrl, Image> decoded_;
  // Cleared as the cache goes: the worker's tasks stop (a decode under way included)
  // and post nothing, also when there is no main loop left to post it to.
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
  // The folder's files, by last use; the worker's alone.
  std::shared_ptr<CacheFolderIndex> index_;
  // Decoding and the folder's files, in order; its tasks only post their results back.
  std::unique_ptr<SerialQueue> worker_;
};
