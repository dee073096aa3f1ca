// FFmpeg's libraries, loaded when the program first works with a camera, a
// microphone, a movie or the speakers rather than when it starts: the device library
// alone pulls in well over a hundred others (sound servers, codecs, SDL), which the
// photo road never needs. The FFmpeg functions the program calls are defined in
// FFmpegEntryPoints.cpp and reach the real ones through function().
//
// A caller that can report a failure calls load() before its first FFmpeg call; an
// FFmpeg function reached while the libraries cannot be loaded ends the program with
// the reason. Any thread.
#pragma once

#include <QString>

class FFmpegLibraries {
 public:
  enum class Library { avutil, avcodec, avformat, avdevice, swscale, swresample };

  // Loads all of them once; false with a readable *error when one is missing.
  static bool load(QString* error = nullptr);
  // Whether load() has succeeded; never loads.
  static bool isLoaded();

  // The function `name` of `library`, loading the libraries first.
  template <typename Function>
  static Function function(Library library, const char* name) {
    return reinterpret_cast<Function>(symbol(library, name));
  }

 private:
  static void* symbol(Library library, const char* name);
};
