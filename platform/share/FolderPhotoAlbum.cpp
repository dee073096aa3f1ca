#include "platform/share/FolderPhotoAlbum.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <functional>

#include "platform/Log.h"
#include "platform/PicturesFolder.h"

namespace {

AlbumSaveResult failure(const QString& error) {
  Log::write("PhotoAlbum: " + error);
  return AlbumSaveResult{false, QString(), error};
}

// Writes the file's content; false with *error on a short write.
using ContentWriter = std::function<bool(QFile& out, QString* error)>;

AlbumSaveResult writeUnderFreshName(const QString& folder, const QString& base, const QString& extension,
                                    const ContentWriter& writeContent) {
  const QString dot = extension.isEmpty() ? QString() : "." + extension;
  for (int n = 1; n <= FolderPhotoAlbum::kMaxNameTries; ++n) {
    const QString name = n == 1 ? base + dot : QStringLiteral("%1 %2%3").arg(base).arg(n).arg(dot);
    const QString path = QDir(folder).filePath(name);
    QFile out(path);
    // NewOnly is an exclusive create: a name someone else takes meanwhile is left alone.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path)) continue;
      return failure(QStringLiteral("cannot write into %1: %2").arg(folder, out.errorString()));
    }
    QString error;
    if (!writeContent(out, &error) || !out.flush()) {
      if (error.isEmpty()) error = out.errorString();
      out.close();
      out.remove();
      return failure(QStringLiteral("cannot write %1: %2").arg(path, error));
    }
    out.close();
    return AlbumSaveResult{true, path, QString()};
  }
  return failure(QStringLiteral("no free file name for \"%1\" in %2").arg(base, folder));
}

}  // namespace

FolderPhotoAlbum::FolderPhotoAlbum(const QString& root) : root_(root.isEmpty() ? defaultRoot() : root) {}

QString FolderPhotoAlbum::defaultRoot() {
  return PicturesFolder::path();
}

bool FolderPhotoAlbum::isAcceptableAlbumName(const QString& album) {
  const QString name = album.trimmed();
  return !name.isEmpty() && name == album && !name.startsWith('.') && !name.contains('/') &&
         !name.contains('\\') && !name.contains(QChar(0));
}

QString FolderPhotoAlbum::baseName() const {
  const QDateTime now = fixedNow_.isValid() ? fixedNow_ : QDateTime::currentDateTime();
  return "Tarvek " + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

namespace {

QString albumFolder(const QString& root, const QString& album, QString* error) {
  if (!album.isEmpty() && !FolderPhotoAlbum::isAcceptableAlbumName(album)) {
    *error = QStringLiteral("refused album name \"%1\"").arg(album);
    return QString();
  }
  const QString folder = album.isEmpty() ? root : QDir(root).filePath(album);
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
    *error = QStringLiteral("cannot create the folder %1").arg(folder);
    return QString();
  }
  return folder;
}

}  // namespace

AlbumSaveResult FolderPhotoAlbum::saveImage(const QImage& image, const QString& album) {
  if (image.isNull()) return failure(QStringLiteral("no picture to save"));
  QString error;
  const QString folder = albumFolder(root_, album, &error);
  if (folder.isEmpty()) return failure(error);

  // JPEG holds no alpha: flatten onto white so that translucent parts do not turn dark.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!flat.save(&buffer, "JPG", kJpegQuality)) return failure(QStringLiteral("cannot encode the picture"));

  return writeUnderFreshName(folder, baseName(), QStringLiteral("jpg"), [&jpeg](QFile& out, QString*) {
    return out.write(jpeg) == jpeg.size();
  });
}

AlbumSaveResult FolderPhotoAlbum::saveFile(const QString& sourcePath, const QString& album) {
  QFile in(sourcePath);
  if (!QFileInfo(sourcePath).isFile() || !in.open(QIODevice::ReadOnly))
    return failure(QStringLiteral("cannot read %1").arg(sourcePath));
  QString error;
  const QString folder = albumFolder(root_, album, &error);
  if (folder.isEmpty()) return failure(error);

  QString extension = QFileInfo(sourcePath).suffix();
  for (QChar c : extension)
    if (c.unicode() >= 128 || !c.isLetterOrNumber()) extension.clear();
  return writeUnderFreshName(folder, baseName(), extension, [&in](QFile& out, QString* error) {
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
      if (out.write(chunk) != chunk.size()) return false;
    }
    if (in.error() != QFileDevice::NoError) {
      *error = in.errorString();
      return false;
    }
    return true;
  });
}
