#include "platform/media/SoundOutput.h"

#include "platform/Log.h"
#include "platform/media/FFmpegError.h"
#include "platform/media/FFmpegLibraries.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {
std::mutex& listMutex() {
  static std::mutex m;
  return m;
}
std::optional<QList<SoundOutput::Device>>& testList() {
  static std::optional<QList<SoundOutput::Device>> list;
  return list;
}
}  // namespace

QList<SoundOutput::Device> SoundOutput::candidates() {
  {
    std::lock_guard<std::mutex> lock(listMutex());
    if (testList()) return *testList();
  }
  const QString chosen = qEnvironmentVariable("TARVEK_SOUND_OUTPUT");
  if (chosen == QLatin1String("none")) return {};
  if (!chosen.isEmpty()) {
    if (auto device = parseDevice(chosen)) return {*device};
    Log::writef("SoundOutput: TARVEK_SOUND_OUTPUT \"%s\" is not format:target", qPrintable(chosen));
  }
  return {Device{QStringLiteral("pulse"), QString(), QStringLiteral("PulseAudio default")},
          Device{QStringLiteral("alsa"), QStringLiteral("default"), QStringLiteral("ALSA default")}};
}

std::optional<SoundOutput::Device> SoundOutput::parseDevice(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon <= 0) return std::nullopt;
  return Device{text.left(colon), text.mid(colon + 1), text};
}

void SoundOutput::setCandidatesForTesting(std::optional<QList<Device>> devices) {
  std::lock_guard<std::mutex> lock(listMutex());
  testList() = std::move(devices);
}

SoundOutput::SoundOutput() : queue_(std::make_unique<SerialQueue>()) {}

SoundOutput::~SoundOutput() { stop(); }

void SoundOutput::start(const AudioFormatDescription& format) {
  dropping_ = false;
  queue_->async([this, format] { openDevice(format); });
}

void SoundOutput::play(const AudioSampleBuffer& sound) {
  if (dropping_) return;
  queue_->async([this, sound] { write(sound); });
}

void SoundOutput::finish() {
  queue_->async([this] { closeDevice(); });
  queue_->waitUntilEmpty();
}

void SoundOutput::stop() {
  dropping_ = true;
  finish();
}

QString SoundOutput::deviceName() const {
  std::lock_guard<std::mutex> lock(nameMutex_);
  return deviceName_;
}

void SoundOutput::openDevice(const AudioFormatDescription& format) {
  closeDevice();
  if (!format.isValid() || format.sampleFormat != AV_SAMPLE_FMT_S16) {
    Log::write(QStringLiteral("SoundOutput: only packed 16-bit sound can be played"));
    return;
  }
  QString error;
  if (!FFmpegLibraries::load(&error)) {
    Log::write(QStringLiteral("SoundOutput: playing silently: %1").arg(error));
    return;
  }
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });
  QStringList failures;
  for (const Device& device : candidates()) {
    if (dropping_) return;
    const QByteArray formatName = device.format.toUtf8();
    // PulseAudio names the stream by the file name and takes the sink as an option.
    const bool pulse = device.format == QLatin1String("pulse");
    const QByteArray target = (pulse ? QStringLiteral("Tarvek") : device.target).toUtf8();
    AVFormatContext* context = nullptr;
    int rc = avformat_alloc_output_context2(&context, nullptr, formatName.constData(), target.constData());
    AVStream* stream = rc >= 0 ? avformat_new_stream(context, nullptr) : nullptr;
    if (stream) {
      stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
      stream->codecpar->codec_id = AV_NE(AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_S16LE);
      stream->codecpar->sample_rate = format.sampleRate;
      av_channel_layout_default(&stream->codecpar->ch_layout, format.channels);
      stream->time_base = AVRational{1, format.sampleRate};
      if (!(context->oformat->flags & AVFMT_NOFILE)) rc = avio_open(&context->pb, target.constData(), AVIO_FLAG_WRITE);
      AVDictionary* options = nullptr;
      if (pulse && !device.target.isEmpty()) av_dict_set(&options, "device", device.target.toUtf8().constData(), 0);
      // PulseAudio's default buffer holds seconds before it plays: keep it short so
      // the sound stays with the pictures.
      if (pulse) av_dict_set(&options, "buffer_duration", "100", 0);
      if (rc >= 0) rc = avformat_write_header(context, &options);
      av_dict_free(&options);
    } else if (rc >= 0) {
      rc = AVERROR(ENOMEM);
    }
    if (rc >= 0) {
      device_ = context;
      format_ = format;
      samplesWritten_ = 0;
      std::lock_guard<std::mutex> lock(nameMutex_);
      deviceName_ = device.name;
      return;
    }
    failures << QStringLiteral("%1 (%2)").arg(device.name, ffmpegErrorText(rc));
    if (context && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
    avformat_free_context(context);
  }
  Log::write(failures.isEmpty() ? QStringLiteral("SoundOutput: no sound output, playing silently")
                                : QStringLiteral("SoundOutput: no sound output could be opened, playing silently: %1")
                                      .arg(failures.join(QStringLiteral("; "))));
}

void SoundOutput::write(const AudioSampleBuffer& sound) {
  if (!device_ || dropping_ || sound.frameCount <= 0) return;
  if (sound.format.sampleRate != format_.sampleRate || sound.format.channels != format_.channels ||
      sound.format.sampleFormat != format_.sampleFormat)
    return;
  AVPacket* packet = av_packet_alloc();
  if (!packet || av_new_packet(packet, int(sound.data.size())) < 0) {
    av_packet_free(&packet);
    return;
  }
  memcpy(packet->data, sound.data.constData(), size_t(sound.data.size()));
  packet->stream_index = 0;
  packet->pts = packet->dts = samplesWritten_;
  packet->duration = sound.frameCount;
  av_packet_rescale_ts(packet, AVRational{1, format_.sampleRate}, device_->streams[0]->time_base);
  samplesWritten_ += sound.frameCount;
  const int rc = av_write_frame(device_, packet);
  av_packet_free(&packet);
  if (rc < 0) {
    Log::write(QStringLiteral("SoundOutput: the sound output stopped: %1").arg(ffmpegErrorText(rc)));
    closeDevice();
  }
}

void SoundOutput::closeDevice() {
  if (!device_) return;
  av_write_trailer(device_);
  if (!(device_->oformat->flags & AVFMT_NOFILE)) avio_closep(&device_->pb);
  avformat_free_context(device_);
  device_ = nullptr;
  std::lock_guard<std::mutex> lock(nameMutex_);
  deviceName_.clear();
}
