#include "platform/media/MicrophoneCapture.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/media/MediaClock.h"

MicrophoneCapture::~MicrophoneCapture() { close(); }

bool MicrophoneCapture::open(const MicrophoneSource& source, QString* error) {
  close();
  return input_.open(source.format, source.url, source.name, {}, error);
}

void MicrophoneCapture::close() {
  swr_free(&packer_);
  packerInput_ = AudioFormatDescription();
  clock_.reset();
  input_.close();
}

AudioSampleBuffer MicrophoneCapture::readBuffer(QString* error) {
  const AVFrame* frame = input_.readFrame(error);
  if (!frame) return AudioSampleBuffer();
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) {
    if (error) *error = QStringLiteral("The microphone gives sound in an unusable format.");
    return AudioSampleBuffer();
  }

  AudioSampleBuffer buffer;
  const AVSampleFormat format = AVSampleFormat(frame->format);
  const AVSampleFormat packed = av_get_packed_sample_fmt(format);
  buffer.format.sampleRate = frame->sample_rate;
  buffer.format.channels = frame->ch_layout.nb_channels;
  buffer.format.channelLayout = frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
  buffer.format.sampleFormat = packed;
  buffer.frameCount = frame->nb_samples;
  const int bytes = av_get_bytes_per_sample(packed) * buffer.format.channels * frame->nb_samples;
  buffer.data.resize(bytes);
  if (format == packed) {
    std::memcpy(buffer.data.data(), frame->data[0], size_t(bytes));
  } else {
    if (!packer_ || !(packerInput_ == buffer.format)) {
      swr_free(&packer_);
      AVChannelLayout layout = frame->ch_layout;  // FFmpeg 5.1 wants it writable
      if (swr_alloc_set_opts2(&packer_, &layout, packed, frame->sample_rate, &layout, format, frame->sample_rate, 0,
                              nullptr) < 0 ||
          swr_init(packer_) < 0) {
        swr_free(&packer_);
        if (error) *error = QStringLiteral("The microphone's sound format cannot be converted.");
        return AudioSampleBuffer();
      }
      packerInput_ = buffer.format;
    }
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer.data.data())};
    const int n = swr_convert(packer_, out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    if (n < 0) {
      if (error) *error = QStringLiteral("The microphone's sound format cannot be converted.");
      return AudioSampleBuffer();
    }
    buffer.frameCount = n;
  }

  const AVStream* stream = input_.stream();
  std::optional<std::int64_t> deviceUs;
  if (frame->pts != AV_NOPTS_VALUE) deviceUs = av_rescale_q(frame->pts, stream->time_base, AVRational{1, 1000000});
  // The last sample has just arrived: the first one is a buffer's length older.
  buffer.presentationTimeUs = clock_.stamp(deviceUs, MediaClock::nowUs() - buffer.durationUs());
  return buffer;
}
