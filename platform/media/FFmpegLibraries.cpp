#include "platform/media/FFmpegLibraries.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavcodec/version.h>
#include <libavdevice/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace {
constexpr std::size_t kLibraries = 6;

// The sonames of the versions the program was built against: another major version
// has another interface.
constexpr std::array<const char*, kLibraries> kSonames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

struct Loaded {
  std::once_flag once;
  std::array<void*, kLibraries> handles{};
  QString error;
  std::atomic<bool> ok{false};
};

Loaded& loaded() {
  static Loaded state;
  return state;
}

void loadOnce(Loaded& state) {
  std::call_once(state.once, [&state] {
    for (std::size_t i = 0; i < kLibraries; ++i) {
      // Kept for the life of the process: FFmpeg's threads and callbacks may still
      // run while objects that used it are torn down.
      state.handles[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
      if (!state.handles[i]) {
        const char* reason = dlerror();
        state.error = QStringLiteral("FFmpeg's library %1 cannot be loaded: %2")
                          .arg(QString::fromLatin1(kSonames[i]), QString::fromLocal8Bit(reason ? reason : "unknown"));
        return;
      }
    }
    state.ok.store(true);
  });
}
}  // namespace

bool FFmpegLibraries::load(QString* error) {
  Loaded& state = loaded();
  loadOnce(state);
  if (!state.ok.load() && error) *error = state.error;
  return state.ok.load();
}

bool FFmpegLibraries::isLoaded() { return loaded().ok.load(); }

void* FFmpegLibraries::symbol(Library library, const char* name) {
  QString error;
  if (!load(&error)) {
    std::fprintf(stderr, "tarvek: %s (needed for %s)\n", qPrintable(error), name);
    std::abort();
  }
  void* found = dlsym(loaded().handles[static_cast<std::size_t>(library)], name);
  if (!found) {
    std::fprintf(stderr, "tarvek: FFmpeg's %s has no function %s\n", kSonames[static_cast<std::size_t>(library)], name);
    std::abort();
  }
  return found;
}
