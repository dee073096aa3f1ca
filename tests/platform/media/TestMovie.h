// Test helper: a short movie written with the project's own movie writer, whose
// pictures tell which one they are (picture k is a flat grey of level 20 + 12·k) and
// whose sound, when asked for, is a 440 Hz tone over the whole movie; and what a
// recording killed mid-way leaves.
#pragma once

#include <QFile>
#include <QImage>
#include <QString>
#include <cmath>

#include "platform/media/MovieWriter.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace TestMovie {

constexpr int kRate = 15;
inline int levelOf(int picture) { return 20 + 12 * picture; }
// The picture index a decoded grey level stands for.
inline int pictureOf(int level) { return int(std::lround((level - 20) / 12.0)); }

inline bool write(const QString& path, int pictures, bool withSound, QSize size = QSize(96, 64)) {
  MovieWriter writer;
  QString error;
  const AudioFormatDescription tone{44100, 1, 0, AV_SAMPLE_FMT_S16};
  if (!writer.open(path, &error)) return false;
  MovieWriter::VideoSettings video;
  video.width = size.width();
  video.height = size.height();
  video.averageBitRate = 400000;
  video.maxKeyFrameInterval = 30;
  if (!writer.addVideoInput(video, &error)) return false;
  MovieWriter::AudioSettings audio;
  audio.sampleRate = 44100;
  audio.channels = 1;
  audio.bitRate = 64000;
  if (withSound && !writer.addAudioInput(audio, tone, &error)) return false;
  if (!writer.startWriting(&error)) return false;
  writer.startSessionAtSourceTime(0);
  const std::int64_t frameUs = 1000000 / kRate;
  for (int k = 0; k < pictures; ++k) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(levelOf(k), levelOf(k), levelOf(k)));
    if (!writer.appendPicture(picture, k * frameUs, &error)) return false;
    if (withSound) {
      AudioSampleBuffer sound;
      sound.format = tone;
      sound.presentationTimeUs = k * frameUs;
      sound.frameCount = 44100 / kRate;
      sound.data.resize(sound.frameCount * 2);
      auto* s = reinterpret_cast<int16_t*>(sound.data.data());
      for (int i = 0; i < sound.frameCount; ++i)
        s[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * (k * sound.frameCount + i) / 44100.0));
      if (!writer.appendSound(sound, &error)) return false;
    }
  }
  return writer.finishWriting(&error);
}

// The pictures of a recording on a phone: the live view's size.
inline MovieWriter::VideoSettings liveViewVideo() {
  MovieWriter::VideoSettings video;
  video.width = 320;
  video.height = 480;
  video.averageBitRate = 622080;
  video.maxKeyFrameInterval = 30;
  return video;
}

// A recording of the live view's size. Colours: picture k a colour of its own, no
// sound. FlashAndClap: the picture turns from black to white and the sound claps,
// after silence, at the same moment, at picture kFlashPicture (1 s in).
enum class Content { Colours, FlashAndClap };
constexpr int kFlashPicture = 15;

// Writes `pictures` pictures. Finished: the movie at `moviePath`, no journal. Not
// finished: what its program leaves when killed, the movie at `moviePath` without
// its index and its journal at `journalPath` as it stood on disk. Written beside
// them, then copied.
inline bool writeRecording(const QString& moviePath, const QString& journalPath, int pictures, Content content,
                           bool finish) {
  const QString writing = moviePath + QStringLiteral(".writing");
  const QString writingJournal = journalPath + QStringLiteral(".writing");
  const bool withSound = content == Content::FlashAndClap;
  bool done = false;
  {
    MovieWriter writer;
    QString error;
    const AudioFormatDescription mono{44100, 1, 0, AV_SAMPLE_FMT_S16};
    MovieWriter::VideoSettings video;
    video.width = 320;
    video.height = 480;
    video.averageBitRate = 622080;
    video.maxKeyFrameInterval = 30;
    MovieWriter::AudioSettings audio;
    audio.sampleRate = 44100;
    audio.channels = 1;
    audio.bitRate = 64000;
    if (!writer.open(writing, &error) || !writer.addVideoInput(video, &error) ||
        (withSound && !writer.addAudioInput(audio, mono, &error)))
      return false;
    writer.setJournalPath(writingJournal);
    if (!writer.startWriting(&error)) return false;
    writer.startSessionAtSourceTime(0);
    for (int k = 0; k < pictures; ++k) {
      const bool flash = k >= kFlashPicture;
      QImage picture(320, 480, QImage::Format_RGB32);
      if (withSound)
        picture.fill(flash ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      else
        picture.fill(qRgb(40 + 2 * k % 200, 120, 200));
      if (!writer.appendPicture(picture, k * 1000000LL / kRate, &error)) return false;
      if (!withSound) continue;
      AudioSampleBuffer sound;
      sound.format = mono;
      sound.presentationTimeUs = k * 1000000LL / kRate;
      sound.frameCount = 44100 / kRate;
      sound.data.fill(0, sound.frameCount * 2);
      auto* s = reinterpret_cast<int16_t*>(sound.data.data());
      for (int i = 0; flash && i < sound.frameCount; ++i)
        s[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * i / 44100.0));
      if (!writer.appendSound(sound, &error)) return false;
    }
    done = finish ? writer.finishWriting(&error) && QFile::copy(writing, moviePath)
                  : QFile::copy(writing, moviePath) && QFile::copy(writingJournal, journalPath);
  }
  QFile::remove(writingJournal);
  return QFile::remove(writing) && done;
}

inline bool writeCutOff(const QString& moviePath, const QString& journalPath, int pictures) {
  return writeRecording(moviePath, journalPath, pictures, Content::Colours, false);
}

}  // namespace TestMovie
