// One of the documents of the maker's server that are fetched at most once a day
// (the product list, the ad documents, the update notice), and the cycle they share:
//   - a document is due when more than a day has passed since the stored start of
//     its last download; a stored date in the future (the clock was once set ahead)
//     counts as old rather than as "fetched today" until the clock catches up;
//   - the date is stored when a download starts, whatever its outcome;
//   - a download that fails or answers with another status than 200 is logged as
//     "request error ... (label)" and gives no document;
//   - an answer, like the cache, counts only when it is one JSON object of the shape
//     its reader expects (DocumentShape), read as the shape reads it; anything else
//     is logged as "Error ... (label)" and gives no document;
//   - an answer that counts is written atomically, as UTF-8, over the cache (for a
//     document that has one); one that does not never replaces the cache.
// A reader gives the label, date key, shape and cache, then the address of each
// download and what to do with the document. Downloads still under way when the
// object goes are dropped. Dates are seconds since 2001-01-01 on WallClock. Main
// thread only.
#pragma once

#include <QJsonObject>
#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class DocumentShape;
struct HttpResponse;

class DailyDocument {
 public:
  static constexpr double kDay = 86400.0;
  // A cache file far larger than any document the client accepts is not one.
  static constexpr qint64 kMaxCacheBytes = 4LL << 20;

  // Runs once a download has ended, with the answer's document when it counts.
  using Done = std::function<void(const std::optional<QJsonObject>& answer)>;

  // `label` names the document in the log ("more apps"); `dateKey` is the user
  // default holding the start of its last download; the cache is `cacheFile` in
  // the Library subfolder `cacheFolder`, none when both are empty (a document read
  // only as it arrives).
  DailyDocument(const QString& label, const QString& dateKey, const DocumentShape& shape,
                const QString& cacheFolder = QString(), const QString& cacheFile = QString());
  ~DailyDocument();
  DailyDocument(const DailyDocument&) = delete;
  DailyDocument& operator=(const DailyDocument&) = delete;

  bool isDue() const;
  // Downloads the document from `url` when it is due, and answers whether it did;
  // `done` runs once that download has ended.
  bool fetchIfDue(const QUrl& url, Done done);
  // Downloads it whether due or not.
  void fetch(const QUrl& url, Done done);
  bool isDownloading() const { return !downloads_.isEmpty(); }
  // Stores the current time as the start of the last download and writes the user
  // defaults out.
  void saveDateDownload();

  // What a download's answer gives: the document when it counts (then kept in the
  // cache, for a document that has one), else nothing, logged.
  std::optional<QJsonObject> take(const HttpResponse& response);
  // The cached document; nothing, logged, when it cannot be had (missing,
  // unreadable, too large, malformed, or not of the shape).
  std::optional<QJsonObject> readCache();
  // The cache file (its folder created when missing); empty when the folder cannot
  // be had or the document has no cache.
  QString cachePath() const;
  const QString& label() const { return label_; }

  // The maker's server followed by `path` ("/data/...").
  static QUrl makerUrl(const QString& path);

 private:
  // The JSON text as a document of the shape; nothing, and the reason in *error,
  // when it is not one. Cuts the shape makes are logged.
  std::optional<QJsonObject> parse(const QByteArray& text, QString* error) const;

  struct Download {
    int request = 0;  // the client's id
    Done done;
  };
  void downloaded(int key, const HttpResponse& response);

  QString label_;
  QString dateKey_;
  const DocumentShape& shape_;
  QString cacheFolder_;
  QString cacheFile_;
  // The downloads under way, by a number of this object's own.
  QHash<int, Download> downloads_;
  int lastDownload_ = 0;
};
