// The application's own folder for temporary files (such as the picked photo's copy
// "original.jpg"): under the XDG runtime or cache folder, created with mode 0700 so
// other users cannot read or replace its files. Names are plain file names only.
#pragma once

#include <QString>

class PrivateTempFolder {
 public:
  // The folder, created (0700) on first use; empty when it cannot be made.
  static QString path();
  // The path of `fileName` inside the folder; empty for a name with a separator, "..",
  // or a leading dot.
  static QString filePath(const QString& fileName);
  // Removes `fileName` from the folder; true when it is gone.
  static bool remove(const QString& fileName);
  // Tests point the folder elsewhere; an empty path restores the default.
  static void setPathForTesting(const QString& folder);
};
