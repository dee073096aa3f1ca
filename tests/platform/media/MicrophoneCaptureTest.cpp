#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/MediaClock.h"
#include "platform/media/MicrophoneCapture.h"
#include "platform/media/MicrophoneDevices.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

// The stand-in microphone plays in real time; consecutive buffers are stamped one
// buffer's length apart on the steady clock, close to when they arrived.
TEST(MicrophoneCaptureTest, StampsRealTimeSoundOnTheSteadyClock) {
  MicrophoneCapture microphone;
  QString error;
  ASSERT_TRUE(microphone.open({"lavfi", "sine=frequency=440:sample_rate=44100,arealtime", "sine"}, &error))
      << error.toStdString();
  AudioSampleBuffer previous;
  for (int i = 0; i < 6; ++i) {
    const AudioSampleBuffer buffer = microphone.readBuffer(&error);
    ASSERT_TRUE(buffer.isValid()) << error.toStdString();
    EXPECT_EQ(buffer.format.sampleRate, 44100);
    EXPECT_EQ(buffer.format.channels, 1);
    EXPECT_EQ(buffer.format.sampleFormat, AV_SAMPLE_FMT_S16);
    EXPECT_LT(std::llabs(MediaClock::nowUs() - buffer.durationUs() - buffer.presentationTimeUs),
              MicrophoneCapture::kMaxStampDriftUs + 1);
    if (previous.isValid()) {
      EXPECT_NEAR(double(buffer.presentationTimeUs - previous.presentationTimeUs), double(previous.durationUs()), 50);
    }
    previous = buffer;
  }
}

TEST(MicrophoneCaptureTest, PacksPlanarSound) {
  MicrophoneCapture microphone;
  QString error;
  ASSERT_TRUE(microphone.open({"lavfi", "aevalsrc=sin(440*2*PI*t)|cos(440*2*PI*t):s=8000", "planar"}, &error))
      << error.toStdString();
  const AudioSampleBuffer buffer = microphone.readBuffer(&error);
  ASSERT_TRUE(buffer.isValid()) << error.toStdString();
  EXPECT_EQ(buffer.format.channels, 2);
  EXPECT_EQ(buffer.format.sampleFormat, AV_SAMPLE_FMT_DBL);
  const auto* samples = reinterpret_cast<const double*>(buffer.data.constData());
  EXPECT_NEAR(samples[0], 0.0, 1e-9);  // left: sine
  EXPECT_NEAR(samples[1], 1.0, 1e-9);  // right: cosine, interleaved
}

TEST(MicrophoneCaptureTest, RefusesMissingMicrophonesWithAReadableError) {
  for (const MicrophoneSource& source :
       {MicrophoneSource{"no-such-format", "x", "x"}, MicrophoneSource{"lavfi", "not a filter graph", "bad"},
        MicrophoneSource{"lavfi", "testsrc=size=32x32", "picture only"}}) {
    MicrophoneCapture microphone;
    QString error;
    EXPECT_FALSE(microphone.open(source, &error)) << source.url.toStdString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(microphone.readBuffer(&error).isValid());
  }
}

TEST(MicrophoneDevicesTest, TriesTheStandInOrPulseThenAlsa) {
  qunsetenv("TARVEK_MICROPHONE");
  QList<MicrophoneSource> list = MicrophoneDevices::candidates();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].format, QStringLiteral("pulse"));
  EXPECT_EQ(list[1].format, QStringLiteral("alsa"));

  qputenv("TARVEK_MICROPHONE", "lavfi:sine=frequency=440,arealtime");
  list = MicrophoneDevices::candidates();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].format, QStringLiteral("lavfi"));
  EXPECT_EQ(list[0].url, QStringLiteral("sine=frequency=440,arealtime"));

  qputenv("TARVEK_MICROPHONE", "none");
  EXPECT_TRUE(MicrophoneDevices::candidates().isEmpty());
  qunsetenv("TARVEK_MICROPHONE");
}
