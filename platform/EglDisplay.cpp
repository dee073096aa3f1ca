#include "platform/EglDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

void* EglDisplay::surfaceless(QString* error) {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static QString failure;
  static std::once_flag once;
  std::call_once(once, [] {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
      failure = QStringLiteral("EGL has no eglGetPlatformDisplayEXT");
      return;
    }
    EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (candidate == EGL_NO_DISPLAY || eglInitialize(candidate, &major, &minor) != EGL_TRUE) {
      failure = QStringLiteral("no surfaceless EGL display (EGL error 0x%1)").arg(eglGetError(), 0, 16);
      return;
    }
    display = candidate;
  });
  if (display == EGL_NO_DISPLAY && error != nullptr) *error = failure;
  return display;
}
