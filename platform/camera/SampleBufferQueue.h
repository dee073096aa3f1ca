// A bounded queue of camera frames between a capture thread and the thread that
// uses them: enqueue() refuses a frame when the queue is full (the frame is then
// dropped), dequeue() takes the oldest. With a capacity of 1 at most one frame waits,
// so a slow consumer loses frames instead of building a backlog. Any thread.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "platform/camera/VideoSampleBuffer.h"

class SampleBufferQueue {
 public:
  explicit SampleBufferQueue(std::size_t capacity) : capacity_(capacity) {}

  bool enqueue(const VideoSampleBuffer& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.size() >= capacity_) return false;
    frames_.push_back(frame);
    return true;
  }
  std::optional<VideoSampleBuffer> dequeue() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.empty()) return std::nullopt;
    VideoSampleBuffer frame = frames_.front();
    frames_.pop_front();
    return frame;
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::deque<VideoSampleBuffer> frames_;
};
