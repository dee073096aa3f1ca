#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <vector>
#include <set>

#include "platform/FileError.h"
#include "platform/LocalizedTexts.h"
#include "platform/QuickTimeRecovery.h"
#include "platform/media/MovieWriter.h"
#include "tests/platform/media/MovieProbe.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {
constexpr int kRate = 44100;

// `seconds` of a 440 Hz tone, mono 16-bit, whose first sample is at `startUs`.
AudioSampleBuffer tone(std::int64_t startUs, double seconds) {
  AudioSampleBuffer b;
  b.format = AudioFormatDescription{kRate, 1, 0, AV_SAMPLE_FMT_S16};
  b.presentationTimeUs = startUs;
  b.frameCount = int(seconds * kRate);
  b.data.resize(b.frameCount * 2);
  auto* s = reinterpret_cast<int16_t*>(b.data.data());
  for (int i = 0; i < b.frameCount; ++i) s[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * i / kRate));
  return b;
}

QImage picture(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

double rms(const std::vector<float>& s, int rate, double from, double to) {
  double sum = 0;
  int n = 0;
  for (int i = int(from * rate); i < int(to * rate) && i < int(s.size()); ++i, ++n) sum += s[i] * s[i];
  return n ? std::sqrt(sum / n) : -1;
}

MovieWriter::VideoSettings videoSettings(int w, int h) {
  MovieWriter::VideoSettings v;
  v.width = w;
  v.height = h;
  v.averageBitRate = 600000;
  v.maxKeyFrameInterval = 30;
  return v;
}
}  // namespace

// Time zero is the session's start: sound stamped before it is cut off, a gap in the
// sound becomes silence, the pictures keep their own times, and the sound ends with
// the last picture.
TEST(MovieWriterTest, KeepsSoundAndPictureOnTheSessionClock) {
  QTemporaryDir dir;
  const QString path = dir.filePath("clock.MOV");
  MovieWriter writer;
  QString error;
  ASSERT_TRUE(writer.open(path, &error)) << error.toStdString();
  ASSERT_TRUE(writer.addVideoInput(videoSettings(64, 48), &error)) << error.toStdString();
  const AudioFormatDescription source{kRate, 1, 0, AV_SAMPLE_FMT_S16};
  ASSERT_TRUE(writer.addAudioInput({kRate, 1, 0, 64000}, source, &error)) << error.toStdString();
  ASSERT_TRUE(writer.startWriting(&error)) << error.toStdString();

  const std::int64_t t0 = 10'000'000;
  writer.startSessionAtSourceTime(t0);
  ASSERT_TRUE(writer.appendSound(tone(t0 - 500000, 1.0), &error));  // -0.5 s .. 0.5 s
  for (int i = 0; i <= 20; ++i)
    ASSERT_TRUE(writer.appendPicture(picture(64, 48, qRgb(10 * i, 80, 200)), t0 + i * 75000, &error));
  ASSERT_TRUE(writer.appendSound(tone(t0 + 1000000, 1.0), &error));  // 1.0 s .. 2.0 s
  ASSERT_TRUE(writer.finishWriting(&error)) << error.toStdString();

  const MovieInfo info = probeMovie(path);
  ASSERT_TRUE(info.opened);
  ASSERT_EQ(info.count(AVMEDIA_TYPE_VIDEO), 1);
  ASSERT_EQ(info.count(AVMEDIA_TYPE_AUDIO), 1);
  const std::vector<double> times = decodeMoviePictures(path);
  ASSERT_EQ(times.size(), 21u);
  EXPECT_NEAR(times.front(), 0.0, 0.001);
  EXPECT_NEAR(times.back(), 1.5, 0.001);

  int rate = 0;
  const std::vector<float> sound = decodeMovieSound(path, &rate);
  ASSERT_EQ(rate, kRate);
  EXPECT_NEAR(double(sound.size()) / rate, 1.575, 0.03);  // the last picture lasts 75 ms
  EXPECT_GT(rms(sound, rate, 0.05, 0.45), 0.2);   // the second half of the first tone
  EXPECT_LT(rms(sound, rate, 0.55, 0.95), 0.01);  // the gap
  EXPECT_GT(rms(sound, rate, 1.05, 1.45), 0.2);   // the second tone
}

TEST(MovieWriterTest, OddSizesLoseALineAndRepeatedTimesAreDropped) {
  QTemporaryDir dir;
  const QString path = dir.filePath("odd.MOV");
  MovieWriter writer;
  QString error;
  ASSERT_TRUE(writer.open(path, &error));
  ASSERT_TRUE(writer.addVideoInput(videoSettings(321, 241), &error)) << error.toStdString();
  ASSERT_TRUE(writer.startWriting(&error));
  writer.startSessionAtSourceTime(0);
  EXPECT_TRUE(writer.appendPicture(picture(321, 241, qRgb(0, 0, 255)), -1000, &error));  // before zero
  EXPECT_TRUE(writer.appendPicture(picture(321, 241, qRgb(0, 0, 255)), 0, &error));
  EXPECT_TRUE(writer.appendPicture(picture(321, 241, qRgb(0, 255, 0)), 0, &error));  // same time
  EXPECT_TRUE(writer.appendPicture(picture(321, 241, qRgb(255, 0, 0)), 66666, &error));
  ASSERT_TRUE(writer.finishWriting(&error)) << error.toStdString();

  const MovieInfo info = probeMovie(path);
  ASSERT_TRUE(info.opened);
  const MovieStreamInfo* video = info.first(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->width, 320);
  EXPECT_EQ(video->height, 240);
  QImage last;
  EXPECT_EQ(decodeMoviePictures(path, 1.0, &last).size(), 2u);
  EXPECT_GT(qRed(last.pixel(160, 120)), 200);
}

// Pictures that come unevenly, as a loaded machine hands them over (quickly at first,
// two at once near the end): the movie still lasts to the end of its last picture,
// which lasts as long as the one before it, and every picture is at its time.
TEST(MovieWriterTest, UnevenPicturesStillEndTheMovieWithTheLastOne) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> times;  // microseconds from the session's start
  };
  std::vector<std::int64_t> even, fastStart, burstAtTheEnd;
  for (int i = 0; i < 30; ++i) even.push_back(i * 66667);
  for (int i = 0; i < 30; ++i) fastStart.push_back(i < 4 ? i * 5000 : 20000 + (i - 4) * 66667);
  for (int i = 0; i < 30; ++i) burstAtTheEnd.push_back(i * 66667 + (i >= 26 ? (i % 2 ? 120000 : 60000) : 0));
  const Case cases[] = {{"even", even}, {"a fast start", fastStart}, {"pairs at the end", burstAtTheEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath("uneven.MOV");
    MovieWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, &error));
    ASSERT_TRUE(writer.addVideoInput(videoSettings(64, 48), &error)) << error.toStdString();
    ASSERT_TRUE(writer.startWriting(&error));
    writer.startSessionAtSourceTime(0);
    for (size_t i = 0; i < c.times.size(); ++i)
      ASSERT_TRUE(writer.appendPicture(picture(64, 48, qRgb(int(8 * i), 80, 200)), c.times[i], &error));
    ASSERT_TRUE(writer.finishWriting(&error)) << error.toStdString();

    const std::vector<double> times = decodeMoviePictures(path);
    ASSERT_EQ(times.size(), c.times.size());
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.times[i] / 1e6, 0.0001) << i;
    const MovieStreamInfo* video = probeMovie(path).first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    const std::int64_t last = c.times.back(), before = c.times[c.times.size() - 2];
    EXPECT_NEAR(video->start + video->duration, (2 * last - before) / 1e6, 0.002);
  }
}

// The track's transform tells players how to turn the picture; none is written for
// the identity.
TEST(MovieWriterTest, TheTrackTransformReachesTheMovieAsItsTurn) {
  struct Case {
    const char* what;
    AffineTransform transform;
    bool turned;
    double rotation;
  };
  const Case cases[] = {
      {"identity", AffineTransform::identity(), false, 0.0},
      {"quarter turn", AffineTransform::identity().rotatedBy(float(M_PI / 2)), true, 90.0},
      {"half turn", AffineTransform::identity().rotatedBy(float(M_PI)), true, 180.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath("turned.MOV");
    MovieWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, &error));
    MovieWriter::VideoSettings settings = videoSettings(64, 48);
    settings.transform = c.transform;
    ASSERT_TRUE(writer.addVideoInput(settings, &error)) << error.toStdString();
    ASSERT_TRUE(writer.startWriting(&error));
    writer.startSessionAtSourceTime(0);
    ASSERT_TRUE(writer.appendPicture(picture(64, 48, qRgb(0, 0, 255)), 0, &error));
    ASSERT_TRUE(writer.finishWriting(&error)) << error.toStdString();

    const MovieInfo info = probeMovie(path);
    const MovieStreamInfo* video = info.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->turned, c.turned);
    if (c.turned) {
      EXPECT_NEAR(std::fabs(video->rotation), c.rotation, 0.01);
    }
  }
}

TEST(MovieWriterTest, RefusesWhatItCannotWrite) {
  QTemporaryDir dir;
  MovieWriter writer;
  QString error;
  ASSERT_TRUE(writer.open(dir.filePath("x.MOV"), &error));
  EXPECT_FALSE(writer.canApplyVideoSettings(videoSettings(1, 1)));
  EXPECT_FALSE(writer.canApplyVideoSettings(videoSettings(0, 480)));
  EXPECT_FALSE(writer.canApplyVideoSettings(videoSettings(100000, 480)));
  EXPECT_FALSE(writer.canApplyAudioSettings({0, 1, 0, 64000}));
  EXPECT_FALSE(writer.canApplyAudioSettings({44100, 0, 0, 64000}));
  // The person reads plain words; the writer's and FFmpeg's own words go to the log.
  EXPECT_FALSE(writer.startWriting(&error));  // no track
  EXPECT_EQ(error, LocalizedTexts::text("movie writer failed"));

  MovieWriter nowhere;
  ASSERT_TRUE(nowhere.open(dir.filePath("missing-folder/x.MOV"), &error));
  ASSERT_TRUE(nowhere.addVideoInput(videoSettings(64, 48), &error));
  error.clear();
  EXPECT_FALSE(nowhere.startWriting(&error));
  EXPECT_EQ(error, FileError::plainWords(ENOENT));
  EXPECT_FALSE(QFile::exists(dir.filePath("missing-folder/x.MOV")));
}

// What the journal holds on disk at any moment of a recording (what a program killed
// then would leave) opens, once cut to its whole fragments, with the pictures up to
// about the last second; the finished movie is a normal one and the journal goes.
TEST(MovieWriterTest, TheJournalOnDiskOpensUpToAboutTheLastSecond) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Movie.MOV");
  const QString journal = dir.filePath("Recording.MOV");
  MovieWriter writer;
  QString error;
  ASSERT_TRUE(writer.open(path, &error));
  MovieWriter::VideoSettings video = videoSettings(320, 480);
  video.averageBitRate = 622080;  // the live recorder's for 320 x 480
  ASSERT_TRUE(writer.addVideoInput(video, &error)) << error.toStdString();
  const AudioFormatDescription source{kRate, 1, 0, AV_SAMPLE_FMT_S16};
  ASSERT_TRUE(writer.addAudioInput({kRate, 1, 0, 64000}, source, &error)) << error.toStdString();
  writer.setJournalPath(journal);
  ASSERT_TRUE(writer.startWriting(&error)) << error.toStdString();
  writer.startSessionAtSourceTime(0);

  constexpr int kFrameUs = 1000000 / 15;
  const std::set<int> looks = {6, 26, 47, 69};
  for (int k = 0; k < 75; ++k) {
    ASSERT_TRUE(writer.appendPicture(picture(320, 480, qRgb(10 + 3 * k, 90, 160)), std::int64_t(k) * kFrameUs, &error));
    ASSERT_TRUE(writer.appendSound(tone(std::int64_t(k) * kFrameUs, 1.0 / 15), &error));
    if (!looks.count(k)) continue;
    SCOPED_TRACE(k);
    const QString left = dir.filePath(QStringLiteral("left-%1.MOV").arg(k));
    ASSERT_TRUE(QFile::copy(journal, left));
    if (k < 7) {
      // Less than the first fragment: nothing whole yet.
      EXPECT_FALSE(QuickTimeRecovery::cutToWholeFragments(left, &error));
      continue;
    }
    ASSERT_TRUE(QuickTimeRecovery::cutToWholeFragments(left, &error)) << error.toStdString();
    EXPECT_TRUE(QuickTimeRecovery::inspect(left).isWhole());
    const MovieInfo info = probeMovie(left);
    ASSERT_TRUE(info.opened);
    ASSERT_EQ(info.count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(info.count(AVMEDIA_TYPE_AUDIO), 1);
    const std::vector<double> times = decodeMoviePictures(left);
    EXPECT_GE(int(times.size()), k + 1 - 15) << "at most a second is lost";
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.back() - times.front(), (times.size() - 1) / 15.0, 0.001) << "none missing";
  }
  ASSERT_TRUE(writer.finishWriting(&error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(journal));
  const QuickTimeRecovery::Layout layout = QuickTimeRecovery::inspect(path);
  EXPECT_TRUE(layout.isWhole());
  EXPECT_FALSE(layout.fragmented);
  EXPECT_EQ(decodeMoviePictures(path).size(), 75u);
}

// A movie that is never finished (its writer failed or was dropped) keeps its
// journal, whole, with the pictures the encoder had given out.
TEST(MovieWriterTest, AnUnfinishedMovieKeepsItsJournal) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Movie.MOV");
  const QString journal = dir.filePath("Recording.MOV");
  {
    MovieWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, &error));
    ASSERT_TRUE(writer.addVideoInput(videoSettings(64, 48), &error));
    writer.setJournalPath(journal);
    ASSERT_TRUE(writer.startWriting(&error)) << error.toStdString();
    writer.startSessionAtSourceTime(0);
    for (int k = 0; k < 40; ++k) ASSERT_TRUE(writer.appendPicture(picture(64, 48, qRgb(0, 0, 6 * k)), k * 66666, &error));
  }
  EXPECT_FALSE(QuickTimeRecovery::inspect(path).isWhole()) << "the movie itself has no index";
  const QuickTimeRecovery::Layout layout = QuickTimeRecovery::inspect(journal);
  EXPECT_TRUE(layout.isWhole());
  EXPECT_TRUE(layout.fragmented);
  EXPECT_GE(decodeMoviePictures(journal).size(), 40u - 15);
}
