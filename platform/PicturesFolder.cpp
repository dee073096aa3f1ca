#include "platform/PicturesFolder.h"

#include <QDir>
#include <QStandardPaths>

QString PicturesFolder::path() {
  // Qt reads only user-dirs.dirs; a value set in the environment comes first. A
  // relative one is not a place, and is passed over as the XDG rules say.
  const QString fromEnvironment = qEnvironmentVariable("XDG_PICTURES_DIR");
  if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) return QDir::cleanPath(fromEnvironment);
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return pictures.isEmpty() ? QDir::homePath() : pictures;
}
