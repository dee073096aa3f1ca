// Reads arbitrary bytes as the stored Facebook login, as the session does at start,
// and stores what it read again. Besides the sanitizers' findings, a login that was
// read but does not read back the same after it is stored is a failure.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/facebook/FacebookTokenStore.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  // Each input is written (and synced) as the file: in memory when the machine allows.
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tarvek-token-XXXXXX")
                                                                     : QString());
  if (!dir.isValid()) std::abort();
  FacebookTokenStore::setPathForTesting(dir.filePath(QStringLiteral("Tarvek/facebook-token.json")));
  Log::setSink([](const QString&) {});
  // The login's folder, as a first login makes it.
  if (!FacebookTokenStore::save({QStringLiteral("x"), QDateTime(), {}})) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!AtomicFile::writeFile(FacebookTokenStore::path(), bytes, nullptr, FacebookTokenStore::kFilePermissions)) std::abort();

  const std::optional<FacebookTokenStore::Token> read = FacebookTokenStore::load();
  if (!read) return 0;
  if (read->accessToken.isEmpty()) std::abort();
  if (!FacebookTokenStore::save(*read)) std::abort();
  const std::optional<FacebookTokenStore::Token> again = FacebookTokenStore::load();
  if (!again || again->accessToken != read->accessToken || again->expirationDate != read->expirationDate ||
      again->permissions != read->permissions)
    std::abort();
  return 0;
}
