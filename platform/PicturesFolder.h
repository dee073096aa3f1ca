// Where the user keeps pictures: XDG_PICTURES_DIR when the environment sets it to an
// absolute path, else the folder the user's user-dirs.dirs names (through Qt), else
// the home folder. The photo album saves there and the file dialog opens there.
#pragma once

#include <QString>

class PicturesFolder {
 public:
  // May not exist yet.
  static QString path();
};
