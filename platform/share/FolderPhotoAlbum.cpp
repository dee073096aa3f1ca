#include "platform/share/FolderPhotoAlbum.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/Log.h"
#include "platform/PicturesFolder.h"

namespace {

AlbumSaveResult failure(const FileError& error) {
  Log::write("PhotoAlbum: " + error.detail());
  return AlbumSaveResult{false, QString(), error.detail(), error.plainWords()};
}

// Writes the file's content to `fd`; a null error when all of it went.
using ContentWriter = std::function<FileError(int fd)>;

FileError writeAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qint64 left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError::fromErrno(QStringLiteral("cannot write"));
    p += n;
    left -= n;
  }
  return {};
}

AlbumSaveResult writeUnderFreshName(const QString& folder, const QString& base, const QString& extension,
                                    const ContentWriter& writeContent) {
  const QString dot = extension.isEmpty() ? QString() : "." + extension;
  for (int n = 1; n <= FolderPhotoAlbum::kMaxNameTries; ++n) {
    const QString name = n == 1 ? base + dot : QStringLiteral("%1 %2%3").arg(base).arg(n).arg(dot);
    const QString path = QDir(folder).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    // An exclusive create: a name someone else takes meanwhile is left alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return failure(FileError::fromErrno(QStringLiteral("cannot write into %1").arg(folder)));
    }
    FileError error = writeContent(fd);
    if (error.isNull() && ::fsync(fd) != 0) error = FileError::fromErrno(QStringLiteral("cannot write"));
    if (::close(fd) != 0 && error.isNull()) error = FileError::fromErrno(QStringLiteral("cannot write"));
    if (!error.isNull()) {
      ::unlink(native.constData());
      return failure(FileError(error.code(), QStringLiteral("%1 (%2)").arg(error.detail(), path)));
    }
    return AlbumSaveResult{true, path, QString(), QString()};
  }
  return failure(FileError(EEXIST, QStringLiteral("no free file name for \"%1\" in %2").arg(base, folder)));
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

QString FolderPhotoAlbum::baseName(const QDateTime& at) const {
  const QDateTime now = at.isValid() ? at : fixedNow_.isValid() ? fixedNow_ : QDateTime::currentDateTime();
  return "Tarvek " + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

namespace {

QString albumFolder(const QString& root, const QString& album, FileError* error) {
  if (!album.isEmpty() && !FolderPhotoAlbum::isAcceptableAlbumName(album)) {
    *error = FileError::because("file error refused name", QStringLiteral("refused album name \"%1\"").arg(album));
    return QString();
  }
  const QString folder = album.isEmpty() ? root : QDir(root).filePath(album);
  return AtomicFile::makeFolder(folder, error) ? folder : QString();
}

}  // namespace

AlbumSaveResult FolderPhotoAlbum::saveImage(const QImage& image, const QString& album) {
  if (image.isNull()) return failure(FileError::because("file error no picture", QStringLiteral("no picture to save")));
  FileError error;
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
  if (!flat.save(&buffer, "JPG", kJpegQuality))
    return failure(FileError::because("file error not encoded", QStringLiteral("cannot encode the picture")));

  return writeUnderFreshName(folder, baseName(), QStringLiteral("jpg"), [&jpeg](int fd) { return writeAll(fd, jpeg); });
}

AlbumSaveResult FolderPhotoAlbum::saveFile(const QString& sourcePath, const QString& album, const QDateTime& madeAt) {
  QFile in(sourcePath);
  if (!QFileInfo(sourcePath).isFile() || !in.open(QIODevice::ReadOnly))
    return failure(FileError(ENOENT, QStringLiteral("cannot read %1").arg(sourcePath)));
  FileError error;
  const QString folder = albumFolder(root_, album, &error);
  if (folder.isEmpty()) return failure(error);

  QString extension = QFileInfo(sourcePath).suffix();
  for (QChar c : extension)
    if (c.unicode() >= 128 || !c.isLetterOrNumber()) extension.clear();
  return writeUnderFreshName(folder, baseName(madeAt), extension, [&in](int fd) {
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
      const FileError written = writeAll(fd, chunk);
      if (!written.isNull()) return written;
    }
    if (in.error() != QFileDevice::NoError) return FileError(EIO, QStringLiteral("cannot read: %1").arg(in.errorString()));
    return FileError();
  });
}
