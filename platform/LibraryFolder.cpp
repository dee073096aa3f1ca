#include "platform/LibraryFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

#include "platform/Log.h"
#include "platform/ResourceLoader.h"

namespace {
std::mutex& rootMutex() {
  static std::mutex m;
  return m;
}
QString& rootOverride() {
  static QString folder;
  return folder;
}
}  // namespace

QString LibraryFolder::root() {
  {
    std::lock_guard<std::mutex> lock(rootMutex());
    if (!rootOverride().isEmpty()) return rootOverride();
  }
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvek/Library");
}

void LibraryFolder::setRootForTesting(const QString& folder) {
  std::lock_guard<std::mutex> lock(rootMutex());
  rootOverride() = folder;
}

QString LibraryFolder::path(const QString& subfolder) {
  if (!ResourceLoader::isAcceptableName(subfolder)) {
    Log::write(QStringLiteral("LibraryFolder: refused folder name \"%1\"").arg(subfolder));
    return QString();
  }
  const QString folder = QDir(root()).filePath(subfolder);
  if (!QDir().mkpath(folder)) {
    Log::write(QStringLiteral("LibraryFolder: cannot create \"%1\"").arg(folder));
    return QString();
  }
  return folder;
}
