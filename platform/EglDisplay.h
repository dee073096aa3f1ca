// The process's EGL display on Mesa's surfaceless platform (software rendering, no
// window system or GPU needed), shared by every offscreen GL context. Initialised on
// first use and never terminated: terminating it would pull it from under contexts
// that other threads still use.
#pragma once

#include <QString>

class EglDisplay {
 public:
  // The display (an EGLDisplay), or nullptr with the reason in *error.
  static void* surfaceless(QString* error = nullptr);
};
