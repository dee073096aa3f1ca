// Where saved pictures and movies go: the saved-photos album, and named albums.
// The screens use PhotoAlbum::shared(); tests install a FolderPhotoAlbum over a
// temporary folder or a fake. A save never replaces an existing file.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// A screen tells the person `reason` only; `error` (the path, the system's message)
// goes to the log.
struct AlbumSaveResult {
  bool ok = false;
  QString path;    // the file written, when ok
  QString error;   // why not, otherwise, for the log
  QString reason;  // why not, in plain words for the user (FileError::plainWords)
};

class PhotoAlbum {
 public:
  virtual ~PhotoAlbum() = default;

  // Saves the picture as a JPEG into the saved-photos album, or into the album of
  // that name when `album` is not empty.
  virtual AlbumSaveResult saveImage(const QImage& image, const QString& album = QString()) = 0;
  // Copies a file (a movie) into the album, keeping its extension; named by `madeAt`
  // (when it was recorded) when valid, else by the time of the save.
  virtual AlbumSaveResult saveFile(const QString& sourcePath, const QString& album = QString(),
                                   const QDateTime& madeAt = QDateTime()) = 0;

  // The user's pictures folder unless a test installed another album (kept alive by
  // the caller while current); nullptr restores the default.
  static PhotoAlbum& shared();
  static void setShared(PhotoAlbum* album);
};
