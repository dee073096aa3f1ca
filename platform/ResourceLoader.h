// Finds the application's resources (pictures, tables, shaders) by name. The root
// folder is fixed at build time, overridden by the TARVEK_RESOURCES environment
// variable, and by tests through setRoot. Names are plain file names: a name with a
// folder separator, "..", or a leading dot is refused, so no lookup leaves the root.
#pragma once

#include <QString>

#include "platform/Image.h"

class ResourceLoader {
 public:
  static QString root();
  // Tests point the loader at their own folder; an empty path restores the default.
  static void setRoot(const QString& folder);

  // The path of "name.type" (or of "name" when type is empty), looked for in the
  // root and then in its subfolders; empty when missing or refused.
  static QString pathForResource(const QString& name, const QString& type);

  // A picture from the root's "images" folder, by file name with or without its
  // extension (".png" is tried before ".jpg"). On a tablet profile the "-ipad"
  // variant is preferred, on a scale-2 profile the "@2x" variant, which gets scale 2.
  // Null image (and a log line for a refused name or a bad file) otherwise.
  static Image imageNamed(const QString& name);

  static bool isAcceptableName(const QString& name);
};
