#include "platform/media/AudioSampleBuffer.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

bool AudioSampleBuffer::isValid() const {
  if (!format.isValid() || frameCount <= 0) return false;
  const int bytes = av_get_bytes_per_sample(AVSampleFormat(format.sampleFormat));
  if (bytes <= 0 || av_sample_fmt_is_planar(AVSampleFormat(format.sampleFormat))) return false;
  return qint64(data.size()) >= qint64(frameCount) * format.channels * bytes;
}

std::int64_t AudioSampleBuffer::durationUs() const {
  return format.sampleRate > 0 ? std::int64_t(frameCount) * 1000000 / format.sampleRate : 0;
}
