#include "core/promo/DailyDocument.h"

#include <QDir>
#include <QJsonDocument>

#include "core/promo/DocumentShape.h"
#include "platform/AtomicFile.h"
#include "platform/LibraryFolder.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/UserDefaults.h"
#include "platform/WallClock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/ServiceSettings.h"

DailyDocument::DailyDocument(const QString& label, const QString& dateKey, const DocumentShape& shape,
                             const QString& cacheFolder, const QString& cacheFile)
    : label_(label), dateKey_(dateKey), shape_(shape), cacheFolder_(cacheFolder), cacheFile_(cacheFile) {}

DailyDocument::~DailyDocument() {
  for (const Download& download : std::as_const(downloads_)) HttpClient::shared().cancel(download.request);
}

bool DailyDocument::isDue() const {
  const double span = WallClock::timeSinceReferenceDate() - UserDefaults::standardUserDefaults().doubleForKey(dateKey_);
  return span > kDay || span < 0.0;
}

bool DailyDocument::fetchIfDue(const QUrl& url, Done done) {
  if (!isDue()) return false;
  fetch(url, std::move(done));
  return true;
}

void DailyDocument::fetch(const QUrl& url, Done done) {
  // The client's callback holds nothing but this object, which cancels the download
  // as it goes: `done`, which may hold the reader, is kept here until the end.
  const int key = ++lastDownload_;
  const int request = HttpClient::shared().get(url, [this, key](const HttpResponse& response) { downloaded(key, response); });
  downloads_.insert(key, Download{request, std::move(done)});
  saveDateDownload();
}

void DailyDocument::downloaded(int key, const HttpResponse& response) {
  const Done done = downloads_.take(key).done;
  const std::optional<QJsonObject> document = take(response);
  // `done` may let the reader go, and this object with it: nothing of it is used after.
  if (done) done(document);
}

void DailyDocument::saveDateDownload() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setDouble(WallClock::timeSinceReferenceDate(), dateKey_);
  defaults.synchronize();
}

QUrl DailyDocument::makerUrl(const QString& path) {
  return QUrl(ServiceSettings::url(QString::fromLatin1(ServiceSettings::kMakerServer)).toString() + path);
}

QString DailyDocument::cachePath() const {
  if (cacheFile_.isEmpty()) return QString();
  const QString dir = LibraryFolder::path(cacheFolder_);
  return dir.isEmpty() ? QString() : QDir(dir).filePath(cacheFile_);
}

std::optional<QJsonObject> DailyDocument::take(const HttpResponse& response) {
  if (response.failed()) {
    Log::write(QStringLiteral("request error %1 (%2)").arg(response.errorString, label_));
    return std::nullopt;
  }
  if (response.statusCode != 200) {
    Log::write(QStringLiteral("request error status %1 (%2)").arg(response.statusCode).arg(label_));
    return std::nullopt;
  }
  QString error;
  const std::optional<QJsonObject> document = parse(response.text().toUtf8(), &error);
  if (!document) {
    Log::write(QStringLiteral("Error %1 (%2)").arg(error, label_));
    return std::nullopt;
  }
  if (cacheFile_.isEmpty()) return document;
  const QString path = cachePath();
  if (path.isEmpty()) {
    error = QStringLiteral("no cache folder");
  } else if (AtomicFile::writeFile(path, response.text().toUtf8(), &error)) {
    return document;
  }
  Log::write(QStringLiteral("cannot keep the %1 document: %2").arg(label_, error));
  return std::nullopt;
}

std::optional<QJsonObject> DailyDocument::readCache() {
  const RegularFileRead file = RegularFile::read(cachePath(), kMaxCacheBytes);
  QString error = file.error;
  std::optional<QJsonObject> document;
  // Read as UTF-8 text, as it was written.
  if (file.ok()) document = parse(QString::fromUtf8(file.data).toUtf8(), &error);
  if (!document) Log::write(QStringLiteral("Error %1 (%2)").arg(error, label_));
  return document;
}

std::optional<QJsonObject> DailyDocument::parse(const QByteArray& text, QString* error) const {
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    *error = QStringLiteral("%1 at offset %2").arg(parseError.errorString(), QString::number(parseError.offset));
    return std::nullopt;
  }
  if (!doc.isObject()) {
    *error = QStringLiteral("the document is not a JSON object");
    return std::nullopt;
  }
  QString problem;
  QStringList cuts;
  const QJsonObject read = shape_.read(doc.object(), &problem, &cuts);
  if (!problem.isEmpty()) {
    *error = QStringLiteral("the document's %1").arg(problem);
    return std::nullopt;
  }
  for (const QString& cut : cuts) Log::write(QStringLiteral("the document's %1 (%2)").arg(cut, label_));
  return read;
}
