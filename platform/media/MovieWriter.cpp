#include "platform/media/MovieWriter.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileError.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/media/FFmpegError.h"
#include "platform/media/FFmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
// A failure says two things: plain words for the person (a cause of the disk reads as
// every store says it, "The disk is full.", anything else as one sentence of the string
// table) and FFmpeg's or the writer's own words, which only the log gets.
bool fail(QString* error, const QString& detail) {
  Log::write(QStringLiteral("movie writer: %1").arg(detail));
  if (error) *error = LocalizedTexts::text(QStringLiteral("movie writer failed"));
  return false;
}

bool failWriting(QString* error, int rc) {
  switch (AVUNERROR(rc)) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOENT:
    case EIO:
      Log::write(QStringLiteral("movie writer: the movie file cannot be written: %1").arg(ffmpegErrorText(rc)));
      if (error) *error = FileError::plainWords(AVUNERROR(rc));
      return false;
    default:
      return fail(error, QStringLiteral("the movie file cannot be written: %1").arg(ffmpegErrorText(rc)));
  }
}

constexpr AVRational kVideoTimeBase{1, 90000};
constexpr AVRational kMicroseconds{1, 1000000};
// Pictures arrive at the camera's rate; the encoder only takes this as a hint and
// rates the bits by the pictures' own times.
constexpr AVRational kNominalFrameRate{15, 1};
constexpr int kMaxSide = 8192;


const AVCodec* videoEncoder() { return avcodec_find_encoder_by_name("libx264"); }
const AVCodec* audioEncoder() { return avcodec_find_encoder_by_name("aac"); }

// The encoder's own rate when it has the source's, else the nearest it has.
int supportedSampleRate(const AVCodec* codec, int wanted) {
  if (!codec->supported_samplerates) return wanted;
  int best = 0;
  for (const int* r = codec->supported_samplerates; *r; ++r)
    if (best == 0 || std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
  return best;
}

AVChannelLayout layoutFor(std::uint64_t mask, int channels) {
  AVChannelLayout layout{};
  if (mask == 0 || av_channel_layout_from_mask(&layout, mask) < 0 || layout.nb_channels != channels)
    av_channel_layout_default(&layout, channels);
  return layout;
}
}  // namespace

struct MovieWriter::Impl {
  QString path;
  AVFormatContext* format = nullptr;
  bool headerWritten = false;
  bool finished = false;

  AVCodecContext* video = nullptr;
  AVStream* videoStream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  std::int64_t lastVideoPts = AV_NOPTS_VALUE;
  std::int64_t lastInterval = av_rescale_q(1, av_inv_q(kNominalFrameRate), kVideoTimeBase);
  std::map<std::int64_t, std::int64_t> durations;  // picture pts -> time to the next one
  std::int64_t firstVideoDts = AV_NOPTS_VALUE;
  AVPacket* lastVideoPacket = nullptr;  // in the final flush, until the next one comes

  AVCodecContext* audio = nullptr;
  AVStream* audioStream = nullptr;
  AudioFormatDescription soundSource;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* soundFrame = nullptr;
  std::int64_t samplesQueued = 0;   // output samples given to the FIFO since time zero
  std::int64_t samplesEncoded = 0;  // output samples handed to the encoder
  bool soundStarted = false;

  AVPacket* packet = nullptr;
  bool sessionStarted = false;
  std::int64_t sessionStartUs = 0;

  QString journalPath;
  AVFormatContext* journal = nullptr;
  AVStream* videoJournalStream = nullptr;
  AVStream* audioJournalStream = nullptr;
  AVPacket* journalPacket = nullptr;
  bool journalOpen = false;  // its header is written and the file not yet closed
  // The journal's file, for the disk flushes: a kill loses only what the muxer held,
  // but a power cut loses what the kernel had not yet written too.
  int journalSyncFd = -1;
  std::int64_t journalSyncedUs = 0;  // the packet time of the last flush

  ~Impl() {
    if (journalOpen) endJournal(true);
    if (journal) avformat_free_context(journal);
    av_packet_free(&journalPacket);
    sws_freeContext(scaler);
    av_frame_free(&picture);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    av_frame_free(&soundFrame);
    av_packet_free(&packet);
    av_packet_free(&lastVideoPacket);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Hands every packet the encoder has ready to the file.
  bool drain(AVCodecContext* codec, AVStream* stream, QString* error) {
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR_EOF && codec == video && lastVideoPacket && lastVideoPacket->data) {
        // The muxer makes the track as long as the decoding times run, from the first
        // packet's to the end of the last one. With reordered pictures those times are
        // the pictures' own only when the pictures came evenly: on a loaded machine the
        // movie ended before its last pictures. The last packet reaches their end.
        const std::int64_t toTheEnd = lastVideoPts + lastInterval - (lastVideoPacket->dts - firstVideoDts);
        lastVideoPacket->duration = std::max(lastVideoPacket->duration, toTheEnd);
        return write(codec, stream, lastVideoPacket, error);
      }
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return fail(error, QStringLiteral("encoding failed: %1").arg(ffmpegErrorText(rc)));
      if (codec == video) {
        auto known = durations.find(packet->pts);
        packet->duration = known != durations.end() ? known->second : lastInterval;
        if (known != durations.end()) durations.erase(known);
        if (firstVideoDts == AV_NOPTS_VALUE) firstVideoDts = packet->dts;
        if (finished && packet->dts != AV_NOPTS_VALUE && firstVideoDts != AV_NOPTS_VALUE) {
          // The final flush: each packet waits for the next, so that the last is known.
          if (!lastVideoPacket && !(lastVideoPacket = av_packet_alloc()))
            return fail(error, QStringLiteral("out of memory"));
          if (lastVideoPacket->data && !write(codec, stream, lastVideoPacket, error)) return false;
          std::swap(lastVideoPacket, packet);  // the muxer left the written one empty
          continue;
        }
      }
      if (!write(codec, stream, packet, error)) return false;
    }
  }

  // Writes one of the encoder's packets to the journal and the movie; the packet is
  // left empty.
  bool write(AVCodecContext* codec, AVStream* stream, AVPacket* encoded, QString* error) {
    int rc = 0;
    if (journalOpen) {
      AVStream* copy = codec == video ? videoJournalStream : audioJournalStream;
      if (av_packet_ref(journalPacket, encoded) < 0) return fail(error, QStringLiteral("out of memory"));
      av_packet_rescale_ts(journalPacket, codec->time_base, copy->time_base);
      journalPacket->stream_index = copy->index;
      // The muxer takes the reference.
      const std::int64_t packetUs =
          journalPacket->pts == AV_NOPTS_VALUE ? journalSyncedUs : av_rescale_q(journalPacket->pts, copy->time_base, kMicroseconds);
      rc = av_interleaved_write_frame(journal, journalPacket);
      if (rc < 0) return failWriting(error, rc);
      // The fragments written by then go to the disk itself, once a fragment's time.
      if (journalSyncFd >= 0 && packetUs - journalSyncedUs >= MovieWriter::kJournalFragmentUs) {
        ::fdatasync(journalSyncFd);
        journalSyncedUs = packetUs;
      }
    }
    av_packet_rescale_ts(encoded, codec->time_base, stream->time_base);
    encoded->stream_index = stream->index;
    rc = av_interleaved_write_frame(format, encoded);
    if (rc < 0) return failWriting(error, rc);
    return true;
  }

  bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, QString* error) {
    const int rc = avcodec_send_frame(codec, frame);
    if (rc < 0 && rc != AVERROR_EOF) return fail(error, QStringLiteral("encoding failed: %1").arg(ffmpegErrorText(rc)));
    return drain(codec, stream, error);
  }

  bool addStream(AVCodecContext* codec, AVStream** stream, QString* error) {
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    *stream = avformat_new_stream(format, nullptr);
    return *stream ? true : fail(error, QStringLiteral("out of memory"));
  }

  bool openStream(AVCodecContext* codec, AVStream* stream, AVDictionary** options, QString* error) {
    int rc = avcodec_open2(codec, codec->codec, options);
    if (rc < 0) return fail(error, QStringLiteral("cannot open the %1 encoder: %2").arg(codec->codec->name, ffmpegErrorText(rc)));
    rc = avcodec_parameters_from_context(stream->codecpar, codec);
    if (rc < 0) return fail(error, ffmpegErrorText(rc));
    stream->time_base = codec->time_base;
    return true;
  }

  // Puts `count` output samples of silence into the FIFO.
  bool queueSilence(std::int64_t count) {
    if (count <= 0) return true;
    AVFrame* silence = av_frame_alloc();
    if (!silence) return false;
    silence->format = audio->sample_fmt;
    silence->nb_samples = int(std::min<std::int64_t>(count, audio->sample_rate));
    av_channel_layout_copy(&silence->ch_layout, &audio->ch_layout);
    bool ok = av_frame_get_buffer(silence, 0) >= 0;
    while (ok && count > 0) {
      const int n = int(std::min<std::int64_t>(count, silence->nb_samples));
      av_samples_set_silence(silence->extended_data, 0, n, audio->ch_layout.nb_channels, audio->sample_fmt);
      ok = av_audio_fifo_write(fifo, reinterpret_cast<void**>(silence->extended_data), n) == n;
      samplesQueued += n;
      count -= n;
    }
    av_frame_free(&silence);
    return ok;
  }

  // Encodes whole encoder frames from the FIFO; `all` also sends the short rest, up
  // to `end` samples from time zero.
  bool encodeQueuedSound(bool all, QString* error, std::int64_t end = INT64_MAX) {
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    // Only the last frame may be short: the encoder pads a short one with silence.
    const auto whole = [&] { return av_audio_fifo_size(fifo) >= frameSize && end - samplesEncoded >= frameSize; };
    while (whole() || (all && av_audio_fifo_size(fifo) > 0 && samplesEncoded < end)) {
      const int n = int(std::min<std::int64_t>({frameSize, av_audio_fifo_size(fifo), end - samplesEncoded}));
      av_frame_unref(soundFrame);
      soundFrame->format = audio->sample_fmt;
      soundFrame->nb_samples = n;
      soundFrame->sample_rate = audio->sample_rate;
      av_channel_layout_copy(&soundFrame->ch_layout, &audio->ch_layout);
      if (av_frame_get_buffer(soundFrame, 0) < 0) return fail(error, QStringLiteral("out of memory"));
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(soundFrame->data), n) != n)
        return fail(error, QStringLiteral("sound queue read failed"));
      soundFrame->pts = samplesEncoded;
      samplesEncoded += n;
      if (!encode(audio, audioStream, soundFrame, error)) return false;
    }
    return true;
  }

  // Sound is encoded no further than the pictures reach, so that the movie can end
  // with its last picture.
  std::int64_t soundLimit() const {
    if (!video) return INT64_MAX;
    if (lastVideoPts == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(lastVideoPts + lastInterval, kVideoTimeBase, audio->time_base);
  }

  // The journal: the same streams as the movie, muxed in fragments that reach the
  // file as each one ends.
  bool startJournal(QString* error) {
    QFile::remove(journalPath);
    const QByteArray name = QFile::encodeName(journalPath);
    int rc = avformat_alloc_output_context2(&journal, nullptr, "mov", name.constData());
    if (rc < 0 || !journal) return fail(error, QStringLiteral("cannot make a movie writer: %1").arg(ffmpegErrorText(rc)));
    const auto addCopy = [&](AVCodecContext* codec, AVStream* original, AVStream** copy) {
      if (!codec) return true;
      *copy = avformat_new_stream(journal, nullptr);
      if (!*copy || avcodec_parameters_from_context((*copy)->codecpar, codec) < 0) return false;
      (*copy)->time_base = codec->time_base;
      size_t size = 0;
      if (const uint8_t* matrix = av_stream_get_side_data(original, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        uint8_t* side = av_stream_new_side_data(*copy, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!side) return false;
        std::copy(matrix, matrix + size, side);
      }
      return true;
    };
    if (!addCopy(video, videoStream, &videoJournalStream) || !addCopy(audio, audioStream, &audioJournalStream))
      return fail(error, QStringLiteral("out of memory"));
    journalPacket = av_packet_alloc();
    if (!journalPacket) return fail(error, QStringLiteral("out of memory"));
    // What the muxer has handed to the file goes out at once, so that a killed
    // program loses only the fragment under way.
    journal->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    rc = avio_open(&journal->pb, name.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return failWriting(error, rc);
    AVDictionary* options = nullptr;
    // The index waits for the first fragment, so that it can say where each track
    // starts (the pictures' reordering delay, the sound's lead-in samples): without
    // that a cut-off movie played its picture after its sound.
    av_dict_set(&options, "movflags", "empty_moov+delay_moov+default_base_moof+frag_keyframe", 0);
    av_dict_set_int(&options, "frag_duration", kJournalFragmentUs, 0);
    rc = avformat_write_header(journal, &options);
    av_dict_free(&options);
    if (rc < 0) return failWriting(error, rc);
    journalOpen = true;
    journalSyncFd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    journalSyncedUs = 0;
    // The journal's name in its folder must outlive a power cut as well as its bytes.
    const int folder = ::open(QFile::encodeName(QFileInfo(journalPath).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
    return true;
  }

  // Closes the journal: kept (its last fragment written out as far as the disk
  // takes it) or removed.
  void endJournal(bool keep) {
    journalOpen = false;
    if (keep) av_write_trailer(journal);
    avio_closep(&journal->pb);
    if (journalSyncFd >= 0) {
      if (keep) ::fdatasync(journalSyncFd);
      ::close(journalSyncFd);
      journalSyncFd = -1;
    }
    if (!keep) QFile::remove(journalPath);
  }

  bool makeResampler(const AudioFormatDescription& source, QString* error) {
    swr_free(&resampler);
    AVChannelLayout in = layoutFor(source.channelLayout, source.channels);
    const int rc = swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, audio->sample_rate, &in,
                                       AVSampleFormat(source.sampleFormat), source.sampleRate, 0, nullptr);
    if (rc < 0 || swr_init(resampler) < 0) {
      swr_free(&resampler);
      return fail(error, QStringLiteral("the microphone's sound format cannot be converted"));
    }
    soundSource = source;
    return true;
  }
};

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter() = default;

bool MovieWriter::open(const QString& path, QString* error) {
  if (!FFmpegLibraries::load(error)) return false;
  // The encoders' statistics at the info level are not for the application's log.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_WARNING);
  });
  auto d = std::make_unique<Impl>();
  d->path = path;
  const int rc = avformat_alloc_output_context2(&d->format, nullptr, "mov", QFile::encodeName(path).constData());
  if (rc < 0 || !d->format) return fail(error, QStringLiteral("cannot make a movie writer: %1").arg(ffmpegErrorText(rc)));
  d->packet = av_packet_alloc();
  if (!d->packet) return fail(error, QStringLiteral("out of memory"));
  d_ = std::move(d);
  return true;
}

bool MovieWriter::canApplyVideoSettings(const VideoSettings& s) const {
  return d_ && !d_->headerWritten && videoEncoder() && s.width / 2 * 2 >= 2 && s.height / 2 * 2 >= 2 &&
         s.width <= kMaxSide && s.height <= kMaxSide && s.averageBitRate > 0 && s.maxKeyFrameInterval > 0;
}

bool MovieWriter::addVideoInput(const VideoSettings& s, QString* error) {
  if (!canApplyVideoSettings(s) || d_->video) return fail(error, QStringLiteral("the video settings cannot be applied"));
  const AVCodec* codec = videoEncoder();
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return fail(error, QStringLiteral("out of memory"));
  d_->video = c;
  c->width = s.width / 2 * 2;
  c->height = s.height / 2 * 2;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = kVideoTimeBase;
  c->framerate = kNominalFrameRate;
  c->bit_rate = s.averageBitRate;
  c->gop_size = s.maxKeyFrameInterval;
  // What swscale's default RGB -> YUV conversion produces, so players convert back alike.
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_SMPTE170M;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  if (!d_->addStream(c, &d_->videoStream, error)) return false;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "veryfast", 0);
  // A short encoder delay (threads within a picture rather than across pictures, a
  // short look-ahead) keeps the pictures a cut-off recording loses to about a second.
  av_dict_set(&options, "x264-params", "sliced-threads=1:rc-lookahead=5", 0);
  const bool opened = d_->openStream(c, d_->videoStream, &options, error);
  av_dict_free(&options);
  if (!opened) return false;
  if (!s.transform.isIdentity()) {
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(d_->videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (matrix) {
      const auto fixed16 = [](double v) { return int32_t(std::lround(v * 65536.0)); };
      const int32_t values[9] = {fixed16(s.transform.a), fixed16(s.transform.b), 0, fixed16(s.transform.c),
                                 fixed16(s.transform.d), 0, fixed16(s.transform.tx), fixed16(s.transform.ty),
                                 1 << 30};
      std::copy(values, values + 9, matrix);
    }
  }
  d_->picture = av_frame_alloc();
  if (!d_->picture) return fail(error, QStringLiteral("out of memory"));
  d_->picture->format = c->pix_fmt;
  d_->picture->width = c->width;
  d_->picture->height = c->height;
  if (av_frame_get_buffer(d_->picture, 0) < 0) return fail(error, QStringLiteral("out of memory"));
  return true;
}

bool MovieWriter::canApplyAudioSettings(const AudioSettings& s) const {
  return d_ && !d_->headerWritten && audioEncoder() && s.sampleRate > 0 && s.channels > 0 && s.channels <= 8 &&
         s.bitRate > 0;
}

bool MovieWriter::addAudioInput(const AudioSettings& s, const AudioFormatDescription& source, QString* error) {
  if (!canApplyAudioSettings(s) || !source.isValid() || d_->audio)
    return fail(error, QStringLiteral("the audio settings cannot be applied"));
  const AVCodec* codec = audioEncoder();
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return fail(error, QStringLiteral("out of memory"));
  d_->audio = c;
  c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  c->sample_rate = supportedSampleRate(codec, s.sampleRate);
  c->ch_layout = layoutFor(s.channelLayout, s.channels);
  c->bit_rate = s.bitRate;
  c->time_base = AVRational{1, c->sample_rate};
  if (!d_->addStream(c, &d_->audioStream, error) || !d_->openStream(c, d_->audioStream, nullptr, error)) return false;
  d_->fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, c->frame_size > 0 ? c->frame_size : 1024);
  d_->soundFrame = av_frame_alloc();
  if (!d_->fifo || !d_->soundFrame) return fail(error, QStringLiteral("out of memory"));
  return d_->makeResampler(source, error);
}

bool MovieWriter::hasVideoInput() const { return d_ && d_->video; }

bool MovieWriter::hasAudioInput() const { return d_ && d_->audio; }

bool MovieWriter::startWriting(QString* error) {
  if (!d_ || d_->headerWritten) return fail(error, QStringLiteral("the writer is not ready"));
  if (!d_->video && !d_->audio) return fail(error, QStringLiteral("a movie needs a track"));
  int rc = avio_open(&d_->format->pb, QFile::encodeName(d_->path).constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return failWriting(error, rc);
  rc = avformat_write_header(d_->format, nullptr);
  if (rc < 0) return failWriting(error, rc);
  // The muxer may have chosen its own time bases; packets are rescaled to them.
  d_->headerWritten = true;
  return d_->journalPath.isEmpty() || d_->startJournal(error);
}

void MovieWriter::setJournalPath(const QString& path) {
  if (d_ && !d_->headerWritten) d_->journalPath = path;
}

void MovieWriter::startSessionAtSourceTime(std::int64_t timeUs) {
  if (!d_ || d_->sessionStarted) return;
  d_->sessionStarted = true;
  d_->sessionStartUs = timeUs;
}

bool MovieWriter::hasStartedSession() const { return d_ && d_->sessionStarted; }

bool MovieWriter::appendPicture(const QImage& image, std::int64_t timeUs, QString* error) {
  if (!d_ || !d_->video || !d_->headerWritten || d_->finished) return fail(error, QStringLiteral("no picture input"));
  if (!d_->sessionStarted || timeUs < d_->sessionStartUs) return true;
  const std::int64_t pts = av_rescale_q(timeUs - d_->sessionStartUs, kMicroseconds, kVideoTimeBase);
  if (d_->lastVideoPts != AV_NOPTS_VALUE && pts <= d_->lastVideoPts) return true;

  QImage source = image;
  if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32 &&
      source.format() != QImage::Format_ARGB32_Premultiplied)
    source = source.convertToFormat(QImage::Format_RGB32);
  if (source.isNull()) return fail(error, QStringLiteral("empty picture"));
  AVCodecContext* c = d_->video;
  d_->scaler = sws_getCachedContext(d_->scaler, source.width(), source.height(), AV_PIX_FMT_RGB32, c->width,
                                    c->height, c->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d_->scaler) return fail(error, QStringLiteral("the picture cannot be converted"));
  // The encoder may still hold the previous picture's buffer.
  if (av_frame_make_writable(d_->picture) < 0) return fail(error, QStringLiteral("out of memory"));
  const uint8_t* planes[4] = {source.constBits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(source.bytesPerLine()), 0, 0, 0};
  sws_scale(d_->scaler, planes, strides, 0, source.height(), d_->picture->data, d_->picture->linesize);

  if (d_->lastVideoPts != AV_NOPTS_VALUE) {
    d_->lastInterval = pts - d_->lastVideoPts;
    d_->durations[d_->lastVideoPts] = d_->lastInterval;
  }
  d_->lastVideoPts = pts;
  d_->picture->pts = pts;
  if (!d_->encode(c, d_->videoStream, d_->picture, error)) return false;
  return !d_->audio || d_->encodeQueuedSound(false, error, d_->soundLimit());
}

bool MovieWriter::appendSound(const AudioSampleBuffer& sound, QString* error) {
  if (!d_ || !d_->audio || !d_->headerWritten || d_->finished) return fail(error, QStringLiteral("no sound input"));
  if (!sound.isValid()) return fail(error, QStringLiteral("unusable sound buffer"));
  if (!d_->sessionStarted) return true;
  if (!(sound.format == d_->soundSource) && !d_->makeResampler(sound.format, error)) return false;

  const int sourceRate = sound.format.sampleRate;
  const int outRate = d_->audio->sample_rate;
  const std::int64_t startUs = sound.presentationTimeUs - d_->sessionStartUs;
  if (startUs + sound.durationUs() <= 0) return true;  // wholly before time zero

  std::int64_t skip = startUs < 0 ? av_rescale(-startUs, sourceRate, 1000000) : 0;
  const std::int64_t due = av_rescale(std::max<std::int64_t>(startUs, 0), outRate, 1000000);
  const std::int64_t queued = d_->samplesQueued + swr_get_delay(d_->resampler, outRate);
  const std::int64_t tolerance = av_rescale(kSoundDriftToleranceUs, outRate, 1000000);
  if (!d_->soundStarted) {
    // The sound track starts at time zero with the picture: silence until the first sound.
    if (!d_->queueSilence(due - queued)) return fail(error, QStringLiteral("out of memory"));
    d_->soundStarted = true;
  } else if (due - queued > tolerance) {
    if (!d_->queueSilence(due - queued)) return fail(error, QStringLiteral("out of memory"));
  } else if (queued - due > tolerance) {
    skip += av_rescale(queued - due, sourceRate, outRate);
  }
  if (skip >= sound.frameCount) return true;

  const int bytesPerFrame = av_get_bytes_per_sample(AVSampleFormat(sound.format.sampleFormat)) * sound.format.channels;
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(sound.data.constData()) + skip * bytesPerFrame};
  const int inCount = sound.frameCount - int(skip);
  const int capacity = swr_get_out_samples(d_->resampler, inCount);
  AVFrame* converted = av_frame_alloc();
  if (!converted) return fail(error, QStringLiteral("out of memory"));
  converted->format = d_->audio->sample_fmt;
  converted->nb_samples = std::max(capacity, 1);
  av_channel_layout_copy(&converted->ch_layout, &d_->audio->ch_layout);
  bool ok = av_frame_get_buffer(converted, 0) >= 0;
  int produced = ok ? swr_convert(d_->resampler, converted->extended_data, converted->nb_samples, in, inCount) : -1;
  if (produced > 0) {
    ok = av_audio_fifo_write(d_->fifo, reinterpret_cast<void**>(converted->extended_data), produced) == produced;
    d_->samplesQueued += produced;
  }
  av_frame_free(&converted);
  if (!ok || produced < 0) return fail(error, QStringLiteral("the sound cannot be converted"));
  return d_->encodeQueuedSound(false, error, d_->soundLimit());
}

bool MovieWriter::finishWriting(QString* error) {
  if (!d_ || !d_->headerWritten || d_->finished) return fail(error, QStringLiteral("the movie was not started"));
  d_->finished = true;
  if (d_->audio) {
    // What the resampler still holds, then the short last frame, then the encoder's tail.
    AVFrame* rest = av_frame_alloc();
    if (rest && d_->soundStarted) {
      rest->format = d_->audio->sample_fmt;
      rest->nb_samples = int(swr_get_delay(d_->resampler, d_->audio->sample_rate)) + 32;
      av_channel_layout_copy(&rest->ch_layout, &d_->audio->ch_layout);
      if (av_frame_get_buffer(rest, 0) >= 0) {
        const int n = swr_convert(d_->resampler, rest->extended_data, rest->nb_samples, nullptr, 0);
        if (n > 0) av_audio_fifo_write(d_->fifo, reinterpret_cast<void**>(rest->extended_data), n);
      }
    }
    av_frame_free(&rest);
    // The movie ends with its last picture: the sound is cut or filled up to there.
    const std::int64_t end = d_->video ? d_->soundLimit() : d_->samplesQueued;
    if (!d_->queueSilence(end - d_->samplesQueued)) return fail(error, QStringLiteral("out of memory"));
    if (!d_->encodeQueuedSound(true, error, end) || !d_->encode(d_->audio, d_->audioStream, nullptr, error)) return false;
  }
  if (d_->video && !d_->encode(d_->video, d_->videoStream, nullptr, error)) return false;
  int rc = av_write_trailer(d_->format);
  if (rc < 0) return failWriting(error, rc);
  rc = avio_closep(&d_->format->pb);
  if (rc < 0) return failWriting(error, rc);
  if (d_->journalOpen) d_->endJournal(false);
  return true;
}
