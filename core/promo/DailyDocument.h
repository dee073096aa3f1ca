// The rules shared by the documents of the maker's server that are fetched at most
// once a day (the product list, the ad documents, the update notice):
//   - a document is due when more than a day has passed since the stored start of
//     its last download; a stored date in the future (the clock was once set ahead)
//     counts as old rather than as "fetched today" until the clock catches up;
//   - the date is stored when a download starts, whatever its outcome;
//   - an answer with status 200 is written atomically, as UTF-8, to the cache file;
//   - a document, downloaded or cached, counts only when it is one JSON object of
//     the shape its reader expects (DocumentShape); anything else is an error text,
//     and a downloaded one never replaces the cache.
// Dates are seconds since 2001-01-01 on WallClock. Main thread only.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

class DocumentShape;
struct HttpResponse;

class DailyDocument {
 public:
  static constexpr double kDay = 86400.0;
  // A cache file far larger than any document the client accepts is not one.
  static constexpr qint64 kMaxCacheBytes = 4LL << 20;

  static bool isDue(const QString& dateKey);
  // Stores the current time under `dateKey` and writes the user defaults out.
  static void saveDateDownload(const QString& dateKey);

  // The maker's server followed by `path` ("/data/...").
  static QUrl makerUrl(const QString& path);
  // `fileName` in the Library subfolder `folder` (created when missing); empty when
  // the folder cannot be had.
  static QString cachePath(const QString& folder, const QString& fileName);
  // Writes the text as UTF-8 over the cache, whole or not at all.
  static bool writeCache(const QString& path, const QString& text, QString* error = nullptr);
  // The cache's JSON object; on any problem (missing, unreadable, too large,
  // malformed, not an object of `shape`) an empty object and the reason in *error.
  static QJsonObject readCache(const QString& path, const DocumentShape& shape, QString* error);
  // A download's answer: a status 200 whose body is a well-formed document of
  // `shape` replaces the cache; any other is logged as "Error ... (`label`)" and
  // never replaces a good cache. Answers whether the cache was replaced.
  static bool keepAnswer(const QString& path, const HttpResponse& response, const DocumentShape& shape,
                         const QString& label);
  // A JSON text that must hold an object of `shape`, read the same way.
  static QJsonObject parseObject(const QByteArray& text, const DocumentShape& shape, QString* error);
};
