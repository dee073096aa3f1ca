#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "core/LiveVideo/MovieRecorder.h"
#include "platform/Log.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MicrophoneCapture.h"
#include "tests/LiveVideo/RecorderTestSupport.h"
#include "tests/platform/media/MovieProbe.h"

namespace {
constexpr double kFrame = 1.0 / 15;

// A recorder with the tracks asked for, prepared for `path`; waits until it records.
std::shared_ptr<MovieRecorder> recordingRecorder(RecorderEvents& events, const QString& path, SizeF size,
                                                 bool withSound) {
  auto recorder = MovieRecorder::create();
  recorder->addVideoTrackWithSourceFormatDescription(
      VideoFormatDescription{int(size.width), int(size.height)}, AffineTransform::identity());
  if (withSound) recorder->addAudioTrackWithSourceFormatDescription(testTone(0, 1).format);
  recorder->setDelegate(&events, events.queue);
  recorder->prepareToRecordToURL(path);
  return recorder;
}

// Pictures (and sound after the first picture) at 15 per second of stamps, each fed
// only when the writing queue has room, so that nothing is dropped however slowly the
// encoder runs on a loaded machine.
void feed(MovieRecorder& recorder, SizeF size, int pictures, std::int64_t t0, bool sound) {
  for (int i = 0; i < pictures; ++i) {
    const std::int64_t t = t0 + i * 66667;
    while (!recorder.isReadyForMoreMediaData()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    recorder.appendImage(testPicture(int(size.width), int(size.height), i), t, size);
    if (sound) recorder.appendAudioSampleBuffer(testTone(t, 2940));  // 66.7 ms
  }
}

std::shared_ptr<MovieRecorder> finish(RecorderEvents& events, std::shared_ptr<MovieRecorder> recorder) {
  recorder->finishRecording();
  EXPECT_TRUE(events.waitFor("finished"));
  return recorder;
}
}  // namespace

// A few seconds from the stand-in camera and microphone, both read in real time on
// their own threads, as the capture controller does.
TEST(MovieRecorderTest, RecordsTheStandInsIntoAMovieThatReopens) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Movie.MOV");
  RecorderEvents events;
  const SizeF size(320, 480);
  auto recorder = recordingRecorder(events, path, size, true);
  ASSERT_TRUE(events.waitFor("prepared"));

  CameraCapture camera;
  MicrophoneCapture microphone;
  QString error;
  ASSERT_TRUE(camera.open({"lavfi", "testsrc=size=320x240:rate=15,realtime", "stand-in camera"}, &error))
      << error.toStdString();
  ASSERT_TRUE(microphone.open({"lavfi", "sine=frequency=440:sample_rate=44100,arealtime", "stand-in microphone"},
                              &error))
      << error.toStdString();

  // Both stop taking at the same moment, as when the controller leaves recording.
  const std::int64_t stopAt = MediaClock::nowUs() + 2'500'000;
  std::atomic<bool> pictureStarted{false};
  std::atomic<std::int64_t> firstPicture{0}, lastPicture{0}, lastInterval{0};
  std::thread pictures([&] {
    for (;;) {
      const QImage frame = camera.readFrame();
      const std::int64_t t = MediaClock::nowUs();
      if (frame.isNull() || t >= stopAt) break;
      // A loaded machine must not lose the last picture to a full writing queue, which
      // would end the movie early: a picture is offered only when it will be taken, as
      // only this thread adds pictures.
      if (!recorder->isReadyForMoreMediaData()) continue;
      recorder->appendImage(frame.scaled(320, 480), t, size);
      if (!pictureStarted) firstPicture = t;
      if (pictureStarted) lastInterval = t - lastPicture;
      lastPicture = t;
      pictureStarted = true;
    }
  });
  std::thread sound([&] {
    for (;;) {
      const AudioSampleBuffer buffer = microphone.readBuffer();
      if (!buffer.isValid() || MediaClock::nowUs() >= stopAt) break;
      if (!pictureStarted) continue;
      while (!recorder->isReadyForMoreMediaData()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      recorder->appendAudioSampleBuffer(buffer);
    }
  });
  pictures.join();
  sound.join();
  finish(events, recorder);

  const MovieInfo info = probeMovie(path);
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.formatName.find("mov"), 0u);
  ASSERT_EQ(info.streams.size(), 2u);
  const MovieStreamInfo* video = info.first(AVMEDIA_TYPE_VIDEO);
  const MovieStreamInfo* audio = info.first(AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->codec, "h264");
  EXPECT_EQ(audio->codec, "aac");
  EXPECT_EQ(video->width, 320);
  EXPECT_EQ(video->height, 480);
  // The last picture lasts as long as the one before it: a loaded machine that hands
  // over two pictures at once ends the movie with a short one.
  const double recorded = double(lastPicture - firstPicture + lastInterval) / 1e6;
  EXPECT_NEAR(video->start + video->duration, recorded, kFrame);
  EXPECT_NEAR(audio->start, video->start, kFrame);
  EXPECT_NEAR(audio->start + audio->duration, video->start + video->duration, kFrame);
  EXPECT_GE(video->frames, 30);
}

TEST(MovieRecorderTest, WithoutASoundTrackTheMovieHasOnlyPicture) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Movie.MOV");
  RecorderEvents events;
  LogCapture log;
  const SizeF size(64, 48);
  auto recorder = recordingRecorder(events, path, size, false);
  ASSERT_TRUE(events.waitFor("prepared"));
  feed(*recorder, size, 8, 5'000'000, true);
  finish(events, recorder);

  const MovieInfo info = probeMovie(path);
  ASSERT_TRUE(info.opened);
  ASSERT_EQ(info.streams.size(), 1u);
  EXPECT_EQ(info.streams[0].codec, "h264");
  EXPECT_TRUE(log.contains("no input of type soun, ignoring"));
}

// The order of states and callbacks, all on the callback queue, with their log lines.
TEST(MovieRecorderTest, ReportsRecordingAndFinishedOnTheCallbackQueue) {
  QTemporaryDir dir;
  RecorderEvents events;
  LogCapture log;
  const SizeF size(64, 48);
  auto recorder = MovieRecorder::create();
  EXPECT_EQ(recorder->status(), MovieRecorder::MovieRecorderStatusIdle);
  recorder->addVideoTrackWithSourceFormatDescription({64, 48}, AffineTransform::identity());
  recorder->setDelegate(&events, events.queue);
  recorder->prepareToRecordToURL(dir.filePath("Movie.MOV"));
  const auto preparing = recorder->status();
  EXPECT_TRUE(preparing == MovieRecorder::MovieRecorderStatusPreparingToRecord ||
              preparing == MovieRecorder::MovieRecorderStatusRecording);
  ASSERT_TRUE(events.waitFor("prepared"));
  EXPECT_EQ(recorder->status(), MovieRecorder::MovieRecorderStatusRecording);
  feed(*recorder, size, 3, 0, false);
  recorder->finishRecording();
  const auto finishing = recorder->status();
  EXPECT_TRUE(finishing == MovieRecorder::MovieRecorderStatusFinishingRecording ||
              finishing == MovieRecorder::MovieRecorderStatusFinished);
  ASSERT_TRUE(events.waitFor("finished"));
  EXPECT_EQ(recorder->status(), MovieRecorder::MovieRecorderStatusFinished);
  EXPECT_TRUE(recorder->waitUntilDone(0));
  EXPECT_EQ(events.events(), (std::vector<std::string>{"prepared", "finished"}));
  EXPECT_TRUE(events.allOnQueue());
  EXPECT_TRUE(log.contains("MovieRecorderStatusRecording"));
  EXPECT_TRUE(log.contains("MovieRecorderStatusFinished"));

  // Finished is final: what comes after is dropped or refused.
  recorder->appendImage(testPicture(64, 48, 9), 10'000'000, size);
  EXPECT_THROW(recorder->finishRecording(), std::logic_error);
  events.queue->waitUntilEmpty();
  EXPECT_EQ(events.events().size(), 2u);
}

TEST(MovieRecorderTest, FailsWhilePreparingWithTheWriterOrItsOwnError) {
  QTemporaryDir dir;
  {
    RecorderEvents events;
    auto recorder = recordingRecorder(events, dir.filePath("no-such-folder/Movie.MOV"), SizeF(64, 48), true);
    ASSERT_TRUE(events.waitFor("failed"));
    EXPECT_EQ(recorder->status(), MovieRecorder::MovieRecorderStatusFailed);
    ASSERT_TRUE(events.error().has_value());
    EXPECT_FALSE(events.error()->localizedDescription.isEmpty());
  }
  {
    // A picture too small for the encoder: the recorder's own error.
    RecorderEvents events;
    LogCapture log;
    auto recorder = recordingRecorder(events, dir.filePath("Movie.MOV"), SizeF(1, 1), false);
    ASSERT_TRUE(events.waitFor("failed"));
    ASSERT_TRUE(events.error().has_value());
    EXPECT_EQ(events.error()->domain, QStringLiteral("VideoSnake"));
    EXPECT_EQ(events.error()->code, 0);
    EXPECT_EQ(events.error()->localizedDescription, QStringLiteral("Recording cannot be started"));
    EXPECT_FALSE(events.error()->localizedFailureReason.isEmpty());
    EXPECT_TRUE(log.contains("MovieRecorderStatusFailed"));
    recorder->finishRecording();  // after a failure: only a log line
    EXPECT_TRUE(log.contains("Alread failed, nothing to do"));
    EXPECT_EQ(events.events(), (std::vector<std::string>{"failed"}));
  }
}

// The file stops growing mid-recording (a file size limit stands in for a full
// disk): the recorder fails once, and pictures that come after are dropped without
// touching the writer it has torn down.
TEST(MovieRecorderTest, AFailureMidRecordingIsReportedAndLaterPicturesAreDropped) {
  QTemporaryDir dir;
  RecorderEvents events;
  LogCapture log;
  const SizeF size(320, 480);
  auto recorder = recordingRecorder(events, dir.filePath("Movie.MOV"), size, false);
  ASSERT_TRUE(events.waitFor("prepared"));

  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 48 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  // Noise pictures do not compress: the limit is reached within a few of them.
  for (int i = 0; i < 60 && recorder->status() == MovieRecorder::MovieRecorderStatusRecording; ++i) {
    QImage noise(320, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
      for (int x = 0; x < 320; ++x) row[x] = qRgb((x * 7919 + y * 104729 + i * 31) % 251, (x ^ y ^ i) & 255, (x * y + i) & 255);
    }
    recorder->appendImage(noise, i * 66667, size);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  const bool failed = events.waitFor("failed");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);
  ASSERT_TRUE(failed);
  EXPECT_EQ(recorder->status(), MovieRecorder::MovieRecorderStatusFailed);

  for (int i = 0; i < 5; ++i) recorder->appendImage(testPicture(320, 480, i), 10'000'000 + i * 66667, size);
  recorder->finishRecording();
  EXPECT_TRUE(log.contains("Alread failed, nothing to do"));
  events.queue->waitUntilEmpty();
  EXPECT_EQ(events.events(), (std::vector<std::string>{"prepared", "failed"}));
}

// Misuse raises fixed texts, each in a state where the recorder refuses it.
TEST(MovieRecorderTest, RaisesOnMisuse) {
  QTemporaryDir dir;
  struct Case {
    const char* text;
    std::function<void(MovieRecorder&)> act;
  };
  RecorderEvents events;
  const std::vector<Case> idleCases = {
      {"NULL format description", [](MovieRecorder& r) { r.addVideoTrackWithSourceFormatDescription({}, {}); }},
      {"NULL format description", [](MovieRecorder& r) { r.addAudioTrackWithSourceFormatDescription({}); }},
      {"Cannot add more than one video track",
       [](MovieRecorder& r) {
         r.addVideoTrackWithSourceFormatDescription({64, 48}, {});
         r.addVideoTrackWithSourceFormatDescription({64, 48}, {});
       }},
      {"Cannot add more than one audio track",
       [](MovieRecorder& r) {
         r.addAudioTrackWithSourceFormatDescription(testTone(0, 1).format);
         r.addAudioTrackWithSourceFormatDescription(testTone(0, 1).format);
       }},
      {"Caller must provide a delegateCallbackQueue", [&](MovieRecorder& r) { r.setDelegate(&events, nullptr); }},
      {"Not ready to record yet", [](MovieRecorder& r) { r.appendAudioSampleBuffer(testTone(0, 100)); }},
      {"NULL sample buffer", [](MovieRecorder& r) { r.appendAudioSampleBuffer(AudioSampleBuffer()); }},
      {"NULL image buffer", [](MovieRecorder& r) { r.appendImage(QImage(), 0, SizeF(64, 48)); }},
      {"NULL image buffer", [](MovieRecorder& r) { r.appendImage(testPicture(8, 8, 0), 0, SizeF(0, 48)); }},
      {"Not yet recording", [](MovieRecorder& r) { r.finishRecording(); }},
  };
  const auto expectRaises = [](const Case& c, MovieRecorder& recorder) {
    try {
      c.act(recorder);
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  };
  for (const Case& c : idleCases) expectRaises(c, *MovieRecorder::create());

  auto recorder = recordingRecorder(events, dir.filePath("Movie.MOV"), SizeF(64, 48), true);
  const std::vector<Case> laterCases = {
      {"Cannot add tracks while not idle",
       [](MovieRecorder& r) { r.addVideoTrackWithSourceFormatDescription({64, 48}, {}); }},
      {"Already prepared, cannot prepare again", [&](MovieRecorder& r) { r.prepareToRecordToURL(dir.filePath("b")); }},
  };
  for (const Case& c : laterCases) expectRaises(c, *recorder);
  ASSERT_TRUE(events.waitFor("prepared"));
  finish(events, recorder);
  expectRaises({"Already finishing or finished recording", [](MovieRecorder& r) { r.finishRecording(); }},
               *recorder);
}

// The bit-rate rule by picture size, and what the encoder was actually given (x264
// writes its settings, in kbit/s, into the first picture of the stream).
TEST(MovieRecorderTest, EncodesAtTheBitRateTheSizeCallsFor) {
  struct Case {
    int w, h;
    std::int64_t bitRate;
  };
  for (const Case& c : {Case{320, 480, 622080}, Case{640, 480, 3502080}, Case{639, 480, 1242216},
                        Case{640, 960, 7004160}}) {
    EXPECT_EQ(MovieRecorder::averageBitRateForDimensions(c.w, c.h), c.bitRate) << c.w << "x" << c.h;
  }
  for (const Case& c : {Case{320, 480, 622080}, Case{640, 480, 3502080}}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Movie.MOV");
    RecorderEvents events;
    const SizeF size(float(c.w), float(c.h));
    auto recorder = recordingRecorder(events, path, size, false);
    ASSERT_TRUE(events.waitFor("prepared"));
    feed(*recorder, size, 3, 0, false);
    finish(events, recorder);
    const MovieInfo info = probeMovie(path);
    ASSERT_EQ(info.streams.size(), 1u);
    const std::string& settings = info.streams[0].firstPacket;
    EXPECT_NE(settings.find(" bitrate=" + std::to_string(c.bitRate / 1000) + " "), std::string::npos) << c.w;
    EXPECT_NE(settings.find(" keyint=30 "), std::string::npos);
  }
}

// Appends never wait for the encoder: past the queue's bound pictures are dropped
// with the log line, and the recording goes on.
TEST(MovieRecorderTest, AFullWritingQueueDropsPicturesWithALogLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Movie.MOV");
  RecorderEvents events;
  LogCapture log;
  const SizeF size(640, 960);
  auto recorder = recordingRecorder(events, path, size, false);
  ASSERT_TRUE(events.waitFor("prepared"));
  const QImage frame = testPicture(640, 960, 1);
  for (int i = 0; i < 40; ++i) recorder->appendImage(frame, i * 66667, size);
  finish(events, recorder);
  EXPECT_TRUE(log.contains("image input not ready for more media data, dropping buffer"));
  const std::vector<double> times = decodeMoviePictures(path);
  EXPECT_GE(times.size(), 1u);
  EXPECT_LT(times.size(), 40u);
}

// Sound appended before the first picture has no picture to go with and is dropped;
// a file already at the path is replaced.
TEST(MovieRecorderTest, SoundBeforeTheFirstPictureIsDroppedAndAnOldFileReplaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Movie.MOV");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a movie");
  }
  RecorderEvents events;
  const SizeF size(64, 48);
  auto recorder = recordingRecorder(events, path, size, true);
  ASSERT_TRUE(events.waitFor("prepared"));
  for (int i = 0; i < 10; ++i) recorder->appendAudioSampleBuffer(testTone(i * 100000, 4410));  // 0 .. 1 s
  feed(*recorder, size, 15, 1'000'000, true);                                                   // 1 .. 2 s
  finish(events, recorder);

  const MovieInfo info = probeMovie(path);
  ASSERT_TRUE(info.opened);
  ASSERT_EQ(info.streams.size(), 2u);
  int rate = 0;
  const std::vector<float> sound = decodeMovieSound(path, &rate);
  ASSERT_GT(rate, 0);
  EXPECT_NEAR(double(sound.size()) / rate, 1.0, kFrame);
}
