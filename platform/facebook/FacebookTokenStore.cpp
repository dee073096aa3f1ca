#include "platform/facebook/FacebookTokenStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/OutsideNumber.h"
#include "platform/PrivateFolder.h"
#include "platform/RegularFile.h"

namespace {
QString& testPath() {
  static QString path;
  return path;
}
}  // namespace

QString FacebookTokenStore::path() {
  if (!testPath().isEmpty()) return testPath();
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder + QStringLiteral("/Tarvek/facebook-token.json");
}

void FacebookTokenStore::setPathForTesting(const QString& path) { testPath() = path; }

std::optional<FacebookTokenStore::Token> FacebookTokenStore::load() {
  const QString file = path();
  if (!QFileInfo::exists(file)) return std::nullopt;
  const RegularFileRead read =
      RegularFile::read(file, kMaxFileBytes, RegularFile::NoLinks | RegularFile::OwnedOnly | RegularFile::PrivateOnly);
  if (read.problem == RegularFileRead::Problem::NotPrivate) {
    // Others may have read the token already: it is not used, and not left for more
    // to read. The next login stores a new one.
    const bool removed = AtomicFile::remove(file);
    Log::write(QStringLiteral("FacebookTokenStore: the stored login is not used%1: %2")
                   .arg(removed ? QStringLiteral(" and is removed") : QString(), read.error));
    return std::nullopt;
  }
  if (!read.ok()) {
    Log::write(QStringLiteral("FacebookTokenStore: the stored login is not used: %1").arg(read.error));
    return std::nullopt;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(read.data, &parseError);
  const QJsonObject object = document.object();
  Token token;
  token.accessToken = object.value(QStringLiteral("access_token")).toString();
  if (parseError.error != QJsonParseError::NoError || !document.isObject() || token.accessToken.isEmpty()) {
    Log::write(QStringLiteral("FacebookTokenStore: the stored login in %1 is damaged and not used").arg(file));
    return std::nullopt;
  }
  const QJsonValue expires = object.value(QStringLiteral("expires"));
  if (!expires.isUndefined()) {
    const std::optional<qint64> end = OutsideNumber::integer(expires, 0, kLatestExpiry);
    if (!end) {
      Log::write(QStringLiteral("FacebookTokenStore: the stored login in %1 has no usable end and is not used").arg(file));
      return std::nullopt;
    }
    token.expirationDate = QDateTime::fromSecsSinceEpoch(*end, Qt::UTC);
  }
  for (const QJsonValue& permission : object.value(QStringLiteral("permissions")).toArray())
    if (permission.isString()) token.permissions.append(permission.toString());
  return token;
}

bool FacebookTokenStore::save(const Token& token, QString* error) {
  QJsonObject object;
  object.insert(QStringLiteral("access_token"), token.accessToken);
  if (token.expirationDate.isValid()) object.insert(QStringLiteral("expires"), double(token.expirationDate.toSecsSinceEpoch()));
  object.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(token.permissions));
  const QString file = path();
  if (!PrivateFolder::make(QFileInfo(file).path())) {
    if (error) *error = QStringLiteral("cannot make the folder of %1 private to this user").arg(file);
    return false;
  }
  return AtomicFile::writeFile(file, QJsonDocument(object).toJson(QJsonDocument::Compact), error, kFilePermissions);
}

bool FacebookTokenStore::clear() { return AtomicFile::remove(path()); }
