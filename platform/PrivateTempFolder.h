// The application's own folder for temporary files (such as the picked photo's copy
// "original.jpg"; mail attachments outlive the program, see MailAttachmentFolder): a folder of this process, named after
// its process id, inside "tarvek-tmp" under the XDG runtime (or cache) folder, both
// created with mode 0700 so other users cannot read or replace their files. Two
// running copies of the program never share files. Names are plain file names only.
#pragma once

#include <QString>

class PrivateTempFolder {
 public:
  // This process's folder, created (0700) on first use; empty when it cannot be made.
  static QString path();
  // The path of `fileName` inside the folder; empty for a name with a separator, "..",
  // or a leading dot.
  static QString filePath(const QString& fileName);
  // Removes `fileName` from the folder; true when it is gone.
  static bool remove(const QString& fileName);
  // At start: removes what processes that no longer run left behind (a program that
  // was killed cannot clean up after itself).
  static void removeLeftovers();
  // At exit: removes this process's folder with everything in it.
  static void removeOwn();
  // Tests point the shared folder ("tarvek-tmp") elsewhere; empty restores the default.
  static void setPathForTesting(const QString& folder);
};
