// The movie player decodes each picture on the main thread as it falls due: one
// picture with the sound before it must take far less than a display tick (16.7 ms).
// A 2 s movie of the live view's size (320 x 480 on a phone, 384 x 512 on a tablet)
// with sound, written by the project's own writer; counter: milliseconds a picture.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>

#include "platform/media/MovieDecoder.h"
#include "platform/media/MovieWriter.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

// Pictures that change everywhere from one to the next, as a live face does.
bool writeMovie(const QString& path, int w, int h) {
  MovieWriter writer;
  QString error;
  MovieWriter::VideoSettings video;
  video.width = w;
  video.height = h;
  video.averageBitRate = std::int64_t(w * h * 11.4);
  video.maxKeyFrameInterval = 30;
  MovieWriter::AudioSettings audio;
  audio.sampleRate = 44100;
  audio.channels = 1;
  audio.bitRate = 64000;
  const AudioFormatDescription tone{44100, 1, 0, AV_SAMPLE_FMT_S16};
  if (!writer.open(path, &error) || !writer.addVideoInput(video, &error) ||
      !writer.addAudioInput(audio, tone, &error) || !writer.startWriting(&error))
    return false;
  writer.startSessionAtSourceTime(0);
  for (int k = 0; k < 30; ++k) {
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < w; ++x) row[x] = qRgb((x * 3 + k * 7) & 255, (y * 2 + x) & 255, (x ^ y ^ (k * 5)) & 255);
    }
    AudioSampleBuffer sound;
    sound.format = tone;
    sound.presentationTimeUs = k * 1000000LL / 15;
    sound.frameCount = 2940;
    sound.data.resize(sound.frameCount * 2);
    auto* s = reinterpret_cast<int16_t*>(sound.data.data());
    for (int i = 0; i < sound.frameCount; ++i) s[i] = int16_t(8000 * std::sin(i * 0.0627));
    if (!writer.appendPicture(picture, k * 1000000LL / 15, &error) || !writer.appendSound(sound, &error)) return false;
  }
  return writer.finishWriting(&error);
}

void BM_MovieDecoderPicture(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  QTemporaryDir dir;
  const QString path = dir.filePath("bench.MOV");
  if (!writeMovie(path, w, h)) {
    state.SkipWithError("the movie could not be written");
    return;
  }
  long long pictures = 0;
  double seconds = 0;
  for (auto _ : state) {
    MovieDecoder decoder;
    decoder.open(path);
    std::vector<AudioSampleBuffer> sound;
    QElapsedTimer timer;
    timer.start();
    while (decoder.nextPicture(&sound)) ++pictures;
    seconds += double(timer.nsecsElapsed()) / 1e9;
  }
  state.counters["ms_per_picture"] = pictures ? seconds * 1000.0 / double(pictures) : 0.0;
}

}  // namespace

BENCHMARK(BM_MovieDecoderPicture)->Args({320, 480})->Args({384, 512})->Unit(benchmark::kMillisecond);
