// One stretch of microphone sound: packed samples in `format`, stamped with the time
// of its first sample on MediaClock's steady clock (the pictures' clock too), so
// picture and sound line up in a movie. A value: copies share the samples.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "platform/media/AudioFormatDescription.h"

struct AudioSampleBuffer {
  AudioFormatDescription format;
  std::int64_t presentationTimeUs = 0;
  int frameCount = 0;  // samples per channel
  QByteArray data;     // frameCount × channels samples, interleaved

  bool isValid() const;
  // Microseconds of sound in the buffer.
  std::int64_t durationUs() const;
};
