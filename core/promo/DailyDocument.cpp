#include "core/promo/DailyDocument.h"

#include <QDir>
#include <QJsonDocument>

#include "core/promo/DocumentShape.h"
#include "platform/AtomicFile.h"
#include "platform/LibraryFolder.h"
#include "platform/RegularFile.h"
#include "platform/UserDefaults.h"
#include "platform/Log.h"
#include "platform/WallClock.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/ServiceSettings.h"

bool DailyDocument::isDue(const QString& dateKey) {
  const double span = WallClock::timeSinceReferenceDate() - UserDefaults::standardUserDefaults().doubleForKey(dateKey);
  return span > kDay || span < 0.0;
}

void DailyDocument::saveDateDownload(const QString& dateKey) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setDouble(WallClock::timeSinceReferenceDate(), dateKey);
  defaults.synchronize();
}

QUrl DailyDocument::makerUrl(const QString& path) {
  return QUrl(ServiceSettings::url(QString::fromLatin1(ServiceSettings::kMakerServer)).toString() + path);
}

QString DailyDocument::cachePath(const QString& folder, const QString& fileName) {
  const QString dir = LibraryFolder::path(folder);
  return dir.isEmpty() ? QString() : QDir(dir).filePath(fileName);
}

bool DailyDocument::writeCache(const QString& path, const QString& text, QString* error) {
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("no cache folder");
    return false;
  }
  return AtomicFile::writeFile(path, text.toUtf8(), error);
}

bool DailyDocument::keepAnswer(const QString& path, const HttpResponse& response, const DocumentShape& shape,
                               const QString& label) {
  if (response.failed() || response.statusCode != 200) return false;
  QString error;
  parseObject(response.text().toUtf8(), shape, &error);
  if (!error.isEmpty()) {
    Log::write(QStringLiteral("Error %1 (%2)").arg(error, label));
    return false;
  }
  if (!writeCache(path, response.text(), &error)) {
    Log::write(QStringLiteral("cannot keep the %1 document: %2").arg(label, error));
    return false;
  }
  return true;
}

QJsonObject DailyDocument::parseObject(const QByteArray& text, const DocumentShape& shape, QString* error) {
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    *error = QStringLiteral("%1 at offset %2").arg(parseError.errorString(), QString::number(parseError.offset));
    return {};
  }
  if (!doc.isObject()) {
    *error = QStringLiteral("the document is not a JSON object");
    return {};
  }
  QString problem;
  const QJsonObject read = shape.read(doc.object(), &problem);
  if (!problem.isEmpty()) {
    *error = QStringLiteral("the document's %1").arg(problem);
    return {};
  }
  error->clear();
  return read;
}

QJsonObject DailyDocument::readCache(const QString& path, const DocumentShape& shape, QString* error) {
  const RegularFileRead file = RegularFile::read(path, kMaxCacheBytes);
  if (!file.ok()) {
    *error = file.error;
    return {};
  }
  // Read as UTF-8 text, as it was written.
  return parseObject(QString::fromUtf8(file.data).toUtf8(), shape, error);
}
