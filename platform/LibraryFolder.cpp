#include "platform/LibraryFolder.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/FolderSetting.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"

namespace {
FolderSetting& rootSetting() {
  static FolderSetting setting([] {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvek/Library");
  });
  return setting;
}
}  // namespace

QString LibraryFolder::root() { return rootSetting().path(); }

void LibraryFolder::setRootForTesting(const QString& folder) { rootSetting().setOverride(folder); }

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
