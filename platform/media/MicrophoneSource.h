// One microphone as FFmpeg opens it: an input format ("pulse", "alsa", or "lavfi" for
// a test source standing in for a microphone), the device or source text, and a name
// for people.
#pragma once

#include <QString>

struct MicrophoneSource {
  QString format;
  QString url;
  QString name;
};
