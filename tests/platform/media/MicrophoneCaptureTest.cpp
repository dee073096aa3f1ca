#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/media/DeviceClockAnchor.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MicrophoneCapture.h"
#include "platform/media/MicrophoneDevices.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

// The stand-in microphone plays in real time; its buffers are stamped on the steady
// clock, where they arrived: between the moment the read began (less the buffer's
// length) and the moment it returned, give or take the drift the stamps may have.
// How the stamps follow the device's clock is DeviceClockAnchorTest's.
TEST(MicrophoneCaptureTest, StampsRealTimeSoundOnTheSteadyClock) {
  MicrophoneCapture microphone;
  QString error;
  ASSERT_TRUE(microphone.open({"lavfi", "sine=frequency=440:sample_rate=44100,arealtime", "sine"}, &error))
      << error.toStdString();
  for (int i = 0; i < 6; ++i) {
    const std::int64_t before = MediaClock::nowUs();
    const AudioSampleBuffer buffer = microphone.readBuffer(&error);
    const std::int64_t after = MediaClock::nowUs();
    ASSERT_TRUE(buffer.isValid()) << error.toStdString();
    EXPECT_EQ(buffer.format.sampleRate, 44100);
    EXPECT_EQ(buffer.format.channels, 1);
    EXPECT_EQ(buffer.format.sampleFormat, AV_SAMPLE_FMT_S16);
    EXPECT_GE(buffer.presentationTimeUs, before - buffer.durationUs() - MicrophoneCapture::kMaxStampDriftUs);
    EXPECT_LE(buffer.presentationTimeUs, after - buffer.durationUs() + MicrophoneCapture::kMaxStampDriftUs);
  }
}

// Buffers of 23 ms that the device stamps evenly, read on time, late or early.
TEST(DeviceClockAnchorTest, StampsFollowTheDeviceUntilTheyStrayFromTheArrivals) {
  constexpr std::int64_t kBuffer = 23000;
  constexpr std::int64_t kDrift = DeviceClockAnchor::kMaxDriftUs;
  struct Read {
    std::optional<std::int64_t> device;
    std::int64_t arrival;
    std::int64_t stamp;
  };
  struct Case {
    const char* what;
    std::vector<Read> reads;
  };
  const Case cases[] = {
      {"read with jitter: the device's spacing",
       {{0, 5'000'000, 5'000'000}, {kBuffer, 5'000'000 + kBuffer + 4000, 5'000'000 + kBuffer},
        {2 * kBuffer, 5'000'000 + 2 * kBuffer - 3000, 5'000'000 + 2 * kBuffer}}},
      {"a read late by the whole tolerance still follows the device",
       {{0, 1'000'000, 1'000'000}, {kBuffer, 1'000'000 + kBuffer + kDrift, 1'000'000 + kBuffer}}},
      {"a read later than that is anchored afresh, and the next follow from there",
       {{0, 1'000'000, 1'000'000},
        {kBuffer, 1'000'000 + kBuffer + kDrift + 1, 1'000'000 + kBuffer + kDrift + 1},
        {2 * kBuffer, 1'000'000 + 2 * kBuffer + kDrift + 1, 1'000'000 + 2 * kBuffer + kDrift + 1}}},
      {"a device that runs ahead is anchored afresh",
       {{0, 1'000'000, 1'000'000}, {kBuffer + kDrift + 1, 1'000'000 + kBuffer, 1'000'000 + kBuffer}}},
      {"without a device stamp: the arrival, and the anchor stays",
       {{0, 1'000'000, 1'000'000},
        {std::nullopt, 1'030'000, 1'030'000},
        {2 * kBuffer, 1'000'000 + 2 * kBuffer + 1000, 1'000'000 + 2 * kBuffer}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceClockAnchor anchor;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(anchor.stamp(c.reads[i].device, c.reads[i].arrival), c.reads[i].stamp) << "read " << i;
    }
  }
  // A reset anchors the next buffer at its arrival.
  DeviceClockAnchor anchor;
  anchor.stamp(0, 1'000'000);
  anchor.reset();
  EXPECT_EQ(anchor.stamp(kBuffer, 9'000'000), 9'000'000);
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
