// The movie player and what it stands on: the decoder (pictures in order with the
// sound between them; damaged or missing movies told plainly), the sound output
// (into a file output standing in for the speakers; silent without one) and the
// player screen on virtual time, driven by real clicks.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/Log.h"
#include "platform/LocalizedTexts.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/media/SoundOutput.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/MarkersTestClock.h"
#include "tests/platform/media/MovieProbe.h"
#include "tests/platform/media/TestMovie.h"

namespace {

int greyOf(const QImage& picture) { return qGray(picture.pixel(picture.width() / 2, picture.height() / 2)); }

double rmsOf(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

class MovieFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString movie(const char* name, int pictures, bool sound) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(TestMovie::write(path, pictures, sound)) << name;
    return path;
  }
  QTemporaryDir dir_;
};

using MovieDecoderTest = MovieFiles;

TEST_F(MovieDecoderTest, ReadsThePicturesInOrderWithTheSoundBetweenThem) {
  MovieDecoder decoder;
  QString error;
  ASSERT_TRUE(decoder.open(movie("tone.MOV", 12, true), &error)) << error.toStdString();
  EXPECT_EQ(decoder.pictureSize(), QSize(96, 64));
  ASSERT_TRUE(decoder.hasSound());
  EXPECT_EQ(decoder.soundFormat(), (AudioFormatDescription{44100, 1, AV_CH_LAYOUT_MONO, AV_SAMPLE_FMT_S16}));
  EXPECT_NEAR(decoder.duration(), 12.0 / TestMovie::kRate, 0.1);

  std::vector<AudioSampleBuffer> sound;
  std::vector<double> times;
  int k = 0;
  while (auto picture = decoder.nextPicture(&sound, &error)) {
    EXPECT_EQ(picture->image.format(), QImage::Format_RGB32);
    EXPECT_EQ(TestMovie::pictureOf(greyOf(picture->image)), k) << "picture " << k;
    EXPECT_NEAR(picture->time, double(k) / TestMovie::kRate, 0.002) << "picture " << k;
    times.push_back(picture->time);
    ++k;
  }
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(decoder.atEnd());
  EXPECT_EQ(k, 12);
  // All of the sound came out, in order, between the pictures.
  long long samples = 0;
  std::int64_t last = -1;
  for (const AudioSampleBuffer& b : sound) {
    EXPECT_EQ(b.format, decoder.soundFormat());
    EXPECT_GT(b.presentationTimeUs, last);
    last = b.presentationTimeUs;
    samples += b.frameCount;
  }
  EXPECT_NEAR(double(samples) / 44100, 12.0 / TestMovie::kRate, 0.05);
}

TEST_F(MovieDecoderTest, AMovieWithoutSoundPlaysItsPictures) {
  MovieDecoder decoder;
  ASSERT_TRUE(decoder.open(movie("silent.MOV", 4, false)));
  EXPECT_FALSE(decoder.hasSound());
  std::vector<AudioSampleBuffer> sound;
  int pictures = 0;
  while (decoder.nextPicture(&sound)) ++pictures;
  EXPECT_EQ(pictures, 4);
  EXPECT_TRUE(sound.empty());
}

// What cannot be read is said, naming the file; nothing crashes.
TEST_F(MovieDecoderTest, TellsWhyAMovieCannotBeRead) {
  const QString good = movie("good.MOV", 10, true);
  QFile original(good);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray bytes = original.readAll();
  const auto save = [&](const char* name, const QByteArray& content) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  };
  struct Case {
    const char* what;
    QString path;
  };
  const Case cases[] = {
      {"missing", dir_.filePath("gone.MOV")},
      {"empty", save("empty.MOV", QByteArray())},
      {"text", save("notes.MOV", QByteArray("these are not pictures\n").repeated(40))},
      // The index is at the movie's end: cut off, nothing says where the pictures are.
      {"cut short", save("cut.MOV", bytes.left(bytes.size() / 2))},
  };
  for (const Case& c : cases) {
    MovieDecoder decoder;
    QString error;
    EXPECT_FALSE(decoder.open(c.path, &error)) << c.what;
    EXPECT_TRUE(error.contains(QFileInfo(c.path).fileName())) << c.what << ": " << error.toStdString();
    EXPECT_FALSE(decoder.nextPicture(nullptr).has_value()) << c.what;
  }
}

TEST_F(MovieDecoderTest, ADamagedMiddleStillGivesWhatCanBeDecoded) {
  const QString good = movie("damaged.MOV", 12, true);
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Scribbles over the stored pictures and sound, well after the file's header.
  f.seek(f.size() / 3);
  f.write(QByteArray(int(f.size() / 4), char(0x5A)));
  f.close();
  MovieDecoder decoder;
  ASSERT_TRUE(decoder.open(good));
  std::vector<AudioSampleBuffer> sound;
  int pictures = 0;
  while (decoder.nextPicture(&sound) && pictures < 100) ++pictures;
  EXPECT_GT(pictures, 0);
  EXPECT_LE(pictures, 12);
  EXPECT_TRUE(decoder.atEnd());
}

class SoundOutputTest : public MovieFiles {
 protected:
  void TearDown() override { SoundOutput::setCandidatesForTesting(std::nullopt); }
};

// The sound handed over reaches the output whole, in order: a WAV file stands in
// for the speakers.
TEST_F(SoundOutputTest, PlaysIntoTheChosenOutput) {
  const QString wav = dir_.filePath("speakers.wav");
  SoundOutput::setCandidatesForTesting(QList<SoundOutput::Device>{{"wav", wav, "test speakers"}});
  MovieDecoder decoder;
  ASSERT_TRUE(decoder.open(movie("tone.MOV", 9, true)));
  std::vector<AudioSampleBuffer> sound;
  while (decoder.nextPicture(&sound)) {
  }
  long long handed = 0;
  SoundOutput output;
  output.start(decoder.soundFormat());
  for (const AudioSampleBuffer& b : sound) {
    output.play(b);
    handed += b.frameCount;
  }
  output.finish();
  int rate = 0;
  const std::vector<float> played = decodeMovieSound(wav, &rate);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(static_cast<long long>(played.size()), handed);
  // The tone written at 8000 / 32768 of full scale: RMS ≈ 0.17.
  EXPECT_NEAR(rmsOf(played), 0.17, 0.03);
}

TEST_F(SoundOutputTest, StaysSilentWhereNoOutputOpens) {
  struct Case {
    const char* what;
    QList<SoundOutput::Device> devices;
    const char* log;
  };
  const Case cases[] = {
      {"none chosen", {}, "no sound output, playing silently"},
      {"no such device", {{"alsa", "tarvek-no-such-device", "missing card"}}, "missing card"},
      {"no such output kind", {{"tarvek-no-such-format", "x", "unknown kind"}}, "unknown kind"},
  };
  for (const Case& c : cases) {
    SoundOutput::setCandidatesForTesting(c.devices);
    LogCapture log;
    SoundOutput output;
    output.start(AudioFormatDescription{44100, 1, AV_CH_LAYOUT_MONO, AV_SAMPLE_FMT_S16});
    AudioSampleBuffer b;
    b.format = AudioFormatDescription{44100, 1, AV_CH_LAYOUT_MONO, AV_SAMPLE_FMT_S16};
    b.frameCount = 441;
    b.data.resize(882);
    output.play(b);
    output.finish();
    EXPECT_TRUE(output.deviceName().isEmpty()) << c.what;
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.log))) << c.what << ": " << log.lines().join('\n').toStdString();
  }
}

class MoviePlayerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Scheduler::setCurrent(&clock_);
    ASSERT_TRUE(dir_.isValid());
    SoundOutput::setCandidatesForTesting(QList<SoundOutput::Device>{{"wav", dir_.filePath("speakers.wav"), "wav"}});
  }
  void TearDown() override {
    ScreenTest::TearDown();
    SoundOutput::setCandidatesForTesting(std::nullopt);
  }
  // The player presented over a root screen, for the movie at `path`.
  MoviePlayerViewController* present(const QString& path) {
    host_ = screen("host");
    showStack(host_);
    auto player = std::make_shared<MoviePlayerViewController>(path);
    host_->presentModalViewController(player, false);
    return player.get();
  }
  bool playerIsUp() const { return host_->navigationController()->modalViewController() != nullptr; }

  MarkersTestClock clock_;
  QTemporaryDir dir_;
  std::shared_ptr<RecordingScreen> host_;
};

TEST_F(MoviePlayerTest, ShowsEachPictureAtItsTimeWithTheSoundThenCloses) {
  const QString path = dir_.filePath("movie.MOV");
  ASSERT_TRUE(TestMovie::write(path, 15, true));
  QPointer<MoviePlayerViewController> player = present(path);
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(TestMovie::pictureOf(greyOf(player->currentPicture())), 0);
  struct Step {
    double at;
    int picture;
  };
  // Pictures at k / 15 s: a picture shows from its time until the next one's.
  const double start = clock_.now();
  for (const Step& s : {Step{0.1, 1}, Step{0.37, 5}, Step{0.5, 7}, Step{0.95, 14}}) {
    clock_.advance(start + s.at - clock_.now());
    ASSERT_TRUE(player) << "closed before " << s.at;
    EXPECT_EQ(TestMovie::pictureOf(greyOf(player->currentPicture())), s.picture) << "at " << s.at;
    EXPECT_EQ(TestMovie::pictureOf(greyOf(player->pictureView()->image().bitmap())), s.picture) << "on screen";
  }
  clock_.advance(0.2);  // past the movie's end, then the closing slide
  clock_.advance(1.0);
  EXPECT_FALSE(playerIsUp());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int rate = 0;
  const std::vector<float> played = decodeMovieSound(dir_.filePath("speakers.wav"), &rate);
  EXPECT_NEAR(double(played.size()) / 44100, 1.0, 0.1);
}

TEST_F(MoviePlayerTest, DoneClosesItAtOnce) {
  const QString path = dir_.filePath("movie.MOV");
  ASSERT_TRUE(TestMovie::write(path, 15, true));
  QPointer<MoviePlayerViewController> player = present(path);
  clock_.advance(0.2);
  ASSERT_TRUE(RealInput::wholeWithinReach(player->doneButton()));
  RealInput::click(player->doneButton());
  EXPECT_FALSE(player->isPlaying());
  clock_.advance(0.5);
  EXPECT_FALSE(playerIsUp());
}

TEST_F(MoviePlayerTest, AMovieThatCannotBePlayedSaysWhyAndCloses) {
  QPointer<MoviePlayerViewController> player = present(dir_.filePath("never-saved.MOV"));
  EXPECT_FALSE(player->isPlaying());
  ASSERT_TRUE(player->errorLabel()->isVisible());
  EXPECT_TRUE(player->errorLabel()->text().startsWith(LocalizedTexts::text("movie player error")));
  EXPECT_TRUE(player->errorLabel()->text().contains("never-saved.MOV"));
  clock_.advance(5);
  EXPECT_TRUE(playerIsUp()) << "the reason stays until the user has read it";
  RealInput::click(player->doneButton());
  clock_.advance(0.5);
  EXPECT_FALSE(playerIsUp());
}

}  // namespace
