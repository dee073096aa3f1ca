// Test support for the movie recorder: a delegate that notes every callback with the
// queue it came on, and small picture and sound makers.
#pragma once

#include <QImage>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/LiveVideo/MovieRecorder.h"
#include "platform/SerialQueue.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

class RecorderEvents : public MovieRecorderDelegate {
 public:
  std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>();

  void recorderDidFinishPreparingToRecord(MovieRecorder*) override { note("prepared"); }
  void recorderDidFailWithError(MovieRecorder*, const ErrorInfo& e) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = e;
    }
    note("failed");
  }
  void recorderDidFinishRecording(MovieRecorder*) override { note("finished"); }

  // Waits (a hang guard, not a timing check) until `event` was noted.
  bool waitFor(const std::string& event, int ms = 20000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (const auto& e : events_)
        if (e == event) return true;
      return false;
    });
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::optional<ErrorInfo> error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  bool allOnQueue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return allOnQueue_;
  }

 private:
  void note(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    allOnQueue_ = allOnQueue_ && queue->isCurrent();
    events_.push_back(event);
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::optional<ErrorInfo> error_;
  bool allOnQueue_ = true;
};

inline QImage testPicture(int w, int h, int index) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb((index * 37) % 256, 90, 160));
  return image;
}

// `frames` samples of a 440 Hz tone, mono 16-bit at 44.1 kHz, first sample at `startUs`.
inline AudioSampleBuffer testTone(std::int64_t startUs, int frames) {
  AudioSampleBuffer b;
  b.format = AudioFormatDescription{44100, 1, 0, AV_SAMPLE_FMT_S16};
  b.presentationTimeUs = startUs;
  b.frameCount = frames;
  b.data.resize(frames * 2);
  auto* s = reinterpret_cast<int16_t*>(b.data.data());
  for (int i = 0; i < frames; ++i) s[i] = int16_t(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
  return b;
}
