// Pictures from the network (product icons, ad pictures, profile and album
// pictures), kept on disk so that each URL is downloaded once and later views are
// served from the disk. Only answers that decode as a PNG or JPEG picture are kept;
// the folder is bounded in size, and past the bound the pictures used longest ago
// are removed. Downloads go through HttpClient with the picture limits. A URL whose
// path names an "@2x" picture gives an image of scale 2. Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/Image.h"

class HttpClient;
class ImageView;

class ImageDownloadCache : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kDefaultMaxBytes = 64LL << 20;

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

  bool contains(const QUrl& url) const;
  // The picture from disk, null when it is not here (a damaged file is removed).
  Image cachedImage(const QUrl& url);
  qint64 sizeOnDisk() const;
  QString folder() const { return folder_; }

 private:
  struct Waiter {
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void(const Image&)> done;
  };

  QString pathFor(const QUrl& url) const;
  void download(const QUrl& url);
  void finished(const QUrl& url, const Image& image);
  void store(const QString& path, const QByteArray& data);
  // Removes the pictures used longest ago until the folder fits; `keep` stays.
  void trim(const QString& keep);

  QString folder_;
  qint64 maxBytes_;
  HttpClient& client_;
  // Downloads under way, by URL, with those who wait for them.
  QHash<QUrl, QList<Waiter>> pending_;
};
