// Turns decoded camera pictures into the live pipeline's sample buffers: full-range
// BT.601 NV12 through swscale, then the upright picture turned a quarter turn
// anticlockwise into the landscape buffer a phone camera delivers (see
// VideoSampleBuffer). An odd last column or row is left out. One thread at a time.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/camera/VideoSampleBuffer.h"

struct AVFrame;
struct SwsContext;

class CameraFrameConverter {
 public:
  CameraFrameConverter() = default;
  ~CameraFrameConverter();
  CameraFrameConverter(const CameraFrameConverter&) = delete;
  CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

  // Null, with *error, for a picture of no or too large a size or of a format that
  // cannot be converted.
  VideoSampleBuffer convert(const AVFrame* frame, std::int64_t presentationTimeUs, QString* error = nullptr);

 private:
  SwsContext* scaler_ = nullptr;
  std::vector<std::uint8_t> upright_;  // the NV12 picture before the turn
};
