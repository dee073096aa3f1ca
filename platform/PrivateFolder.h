// A folder that only its owner may enter: made, with any missing parents, and given
// mode 0700 whatever the umask (an existing one is narrowed to it). A link, a file
// or another user's folder in its place is refused, never followed or changed.
#pragma once

#include <QString>

class PrivateFolder {
 public:
  // True when `folder` exists as this user's folder of mode 0700.
  static bool make(const QString& folder);
};
