#include "platform/ResourceLoader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <mutex>

#include "platform/DeviceProfile.h"
#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "TarvekResourcesDir.h"

namespace {

struct State {
  std::mutex mutex;
  QString rootOverride;
  // Decoded pictures by resolved path: screens ask for the same pictures often.
  QHash<QString, Image> images;
};

State& state() {
  static State s;
  return s;
}

bool isFile(const QString& path) { return QFileInfo(path).isFile(); }

// Candidate file names for a picture, best first, with the scale each one has.
QList<QPair<QString, float>> pictureCandidates(const QString& base, const QString& extension) {
  const DeviceProfile& profile = DeviceProfile::current();
  const bool explicitScale = base.endsWith(QLatin1String("@2x"));
  if (explicitScale) return {{base + extension, 2.0f}};

  QStringList bases;
  if (profile.isTablet() && !base.endsWith(QLatin1String("-ipad"))) bases << base + QStringLiteral("-ipad");
  bases << base;
  QList<QPair<QString, float>> out;
  const bool retina = profile.scale >= 2.0f;
  for (const QString& b : bases) {
    if (retina) out.append({b + QStringLiteral("@2x") + extension, 2.0f});
    out.append({b + extension, 1.0f});
  }
  // A scale-1 device still shows a picture that only exists at double size.
  if (!retina)
    for (const QString& b : bases) out.append({b + QStringLiteral("@2x") + extension, 2.0f});
  return out;
}

}  // namespace

QString ResourceLoader::root() {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().rootOverride.isEmpty()) return state().rootOverride;
  }
  const QString fromEnvironment = qEnvironmentVariable("TARVEK_RESOURCES");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QStringLiteral(TARVEK_RESOURCES_DIR);
}

void ResourceLoader::setRoot(const QString& folder) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().rootOverride = folder;
  state().images.clear();
}

bool ResourceLoader::isAcceptableName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
    return false;
  for (QChar c : name)
    if (c.unicode() < 0x20) return false;
  return true;
}

QString ResourceLoader::pathForResource(const QString& name, const QString& type) {
  const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
  if (!isAcceptableName(name) || !isAcceptableName(fileName)) {
    Log::write(QStringLiteral("ResourceLoader: refused resource name \"%1\"").arg(fileName));
    return QString();
  }
  const QDir base(root());
  if (isFile(base.filePath(fileName))) return base.filePath(fileName);
  // Subfolders in a fixed order, so that the same name always gives the same file.
  QStringList found;
  QDirIterator it(base.path(), {fileName}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  if (found.isEmpty()) return QString();
  found.sort();
  return found.first();
}

Image ResourceLoader::imageNamed(const QString& name) {
  if (!isAcceptableName(name)) {
    Log::write(QStringLiteral("ResourceLoader: refused picture name \"%1\"").arg(name));
    return Image();
  }
  const QString suffix = QFileInfo(name).suffix().toLower();
  QStringList extensions;
  QString base = name;
  if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
    base.chop(suffix.size() + 1);
    extensions << name.right(suffix.size() + 1);
  } else {
    extensions << QStringLiteral(".png") << QStringLiteral(".jpg");
  }
  const QDir images(QDir(root()).filePath(QStringLiteral("images")));
  for (const QString& extension : extensions) {
    for (const auto& [fileName, scale] : pictureCandidates(base, extension)) {
      const QString path = images.filePath(fileName);
      if (!isFile(path)) continue;
      {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto cached = state().images.constFind(path);
        if (cached != state().images.constEnd()) return *cached;
      }
      const ImageLoadResult loaded = ImageLoader::load(path);
      if (!loaded.ok()) {
        Log::write(QStringLiteral("ResourceLoader: %1").arg(loaded.error));
        return Image();
      }
      Image image(loaded.image.bitmap(), loaded.image.orientation(), scale);
      std::lock_guard<std::mutex> lock(state().mutex);
      state().images.insert(path, image);
      return image;
    }
  }
  return Image();
}
