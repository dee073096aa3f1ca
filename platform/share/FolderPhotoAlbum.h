// PhotoAlbum over a folder: the saved-photos album is the folder itself (by default
// the user's XDG pictures folder), a named album is a subfolder made on first use.
// Files are named "Tarvek YYYY-MM-DD HH.MM.SS.jpg", with " 2", " 3"... added when
// the name is taken; a name is claimed with an exclusive create, so a file that
// appears meanwhile is never replaced. Album names that are empty after trimming,
// contain a separator, or start with a dot are refused.
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/share/PhotoAlbum.h"

class FolderPhotoAlbum : public PhotoAlbum {
 public:
  static constexpr int kJpegQuality = 95;
  static constexpr int kMaxNameTries = 1000;

  // `root` empty: the user's pictures folder (home folder when the desktop has none).
  explicit FolderPhotoAlbum(const QString& root = QString());

  QString root() const { return root_; }
  AlbumSaveResult saveImage(const QImage& image, const QString& album = QString()) override;
  AlbumSaveResult saveFile(const QString& sourcePath, const QString& album = QString(),
                           const QDateTime& madeAt = QDateTime()) override;

  static QString defaultRoot();
  static bool isAcceptableAlbumName(const QString& album);
  // Tests fix the clock used in file names.
  void setNowForTesting(const QDateTime& now) { fixedNow_ = now; }

 private:
  // "Tarvek " and the date and time (`at`, else now), the start of every file name.
  QString baseName(const QDateTime& at = QDateTime()) const;

  QString root_;
  QDateTime fixedNow_;
};
