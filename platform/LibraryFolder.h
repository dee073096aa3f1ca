// The application's Library folder: documents fetched from the maker's server and
// other files the application keeps for itself, one subfolder per user ("MoreApps",
// "AdBanner"...). It lies in the user's data folder beside the saved results.
// Tests point it at their own folder. Safe from any thread.
#pragma once

#include <QString>

class LibraryFolder {
 public:
  // The subfolder's path, created with its parents when missing; empty (and a log
  // line) when the name is not a plain folder name or the folder cannot be made.
  static QString path(const QString& subfolder);
  static QString root();
  // An empty path restores the default.
  static void setRootForTesting(const QString& folder);
};
