// The format of the microphone's sound as the capture delivers it: packed
// (interleaved) samples of one FFmpeg sample format, at a rate, with a channel count
// and, when the device names one, a channel layout. A default value is "no format".
#pragma once

#include <cstdint>

struct AudioFormatDescription {
  int sampleRate = 0;
  int channels = 0;
  // FFmpeg's AV_CH_* mask; 0 when the source gives no layout.
  std::uint64_t channelLayout = 0;
  // An FFmpeg AVSampleFormat of the packed kind (AV_SAMPLE_FMT_S16, _FLT...); -1 none.
  int sampleFormat = -1;

  bool isValid() const { return sampleRate > 0 && channels > 0 && sampleFormat >= 0; }
  friend bool operator==(const AudioFormatDescription&, const AudioFormatDescription&) = default;
};
