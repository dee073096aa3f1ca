#include "platform/share/PhotoAlbum.h"

#include "platform/share/FolderPhotoAlbum.h"

namespace {
PhotoAlbum* installed = nullptr;
}

PhotoAlbum& PhotoAlbum::shared() {
  static FolderPhotoAlbum pictures;
  return installed ? *installed : pictures;
}

void PhotoAlbum::setShared(PhotoAlbum* album) { installed = album; }
