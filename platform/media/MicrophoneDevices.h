// The microphones to try, in order: a stand-in named by the TARVEK_MICROPHONE
// environment variable ("lavfi:sine=frequency=440,arealtime", or "none" for a machine
// that is to record without sound), else PulseAudio's default source, then ALSA's.
// Tests replace the list.
#pragma once

#include <QList>
#include <optional>

#include "platform/media/MicrophoneSource.h"

class MicrophoneDevices {
 public:
  static QList<MicrophoneSource> candidates();
  // Parses "format:source" as TARVEK_MICROPHONE gives it; nullopt without a colon.
  static std::optional<MicrophoneSource> parseStandIn(const QString& standIn);
  // Tests fix the list (an empty one: no microphone); nullopt goes back to the machine's.
  static void setListForTesting(std::optional<QList<MicrophoneSource>> sources);
};
