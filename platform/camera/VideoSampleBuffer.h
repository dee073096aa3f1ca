// One camera picture as the live pipeline passes it from capture to the renderer,
// the face detector and the recorder: bi-planar 4:2:0 YCbCr ("NV12") at full range
// (Y, Cb and Cr each use 0..255; BT.601 matrix), with its presentation time.
//
// Layout: plane 0 is luma, width x height bytes, lumaStride() bytes a row; plane 1 is
// chroma at half width and half height, each sample a Cb byte followed by a Cr byte,
// so a row holds width bytes (chromaStride()). Width and height are even; rows run
// top to bottom.
//
// Orientation: the buffer is the camera's landscape picture of a scene held upright,
// that is the upright scene turned a quarter turn anticlockwise: the scene's top is
// at the buffer's left column and its right at the buffer's top row. The live
// renderer turns it back a quarter turn clockwise. The picture is never mirrored,
// not even for a front camera (the renderer mirrors that one itself).
//
// A value type: copies share the planes. The producer writes the planes of a buffer
// it has just allocated and owns alone; once the buffer is handed on, nobody writes
// to it again, so any thread may read it without locking. A default buffer is null.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Geometry.h"

class VideoSampleBuffer {
 public:
  // Larger pictures are refused by allocate().
  static constexpr std::int64_t kMaxPixels = 4096LL * 4096;

  VideoSampleBuffer() = default;

  // A buffer with uninitialised planes for the producer to fill; null when a side is
  // odd, not positive, or the picture is larger than kMaxPixels.
  static VideoSampleBuffer allocate(int width, int height, std::int64_t presentationTimeUs);
  // The picture converted to full-range BT.601 NV12 (chroma is the mean of each
  // 2 x 2 block). Null for a null picture or one allocate() refuses; the picture's
  // alpha is ignored.
  static VideoSampleBuffer fromImage(const QImage& picture, std::int64_t presentationTimeUs);

  bool isNull() const { return planes_ == nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Presentation time in microseconds on the capture's clock; only differences and
  // order mean anything.
  std::int64_t presentationTimeUs() const { return presentationTimeUs_; }
  double presentationTime() const { return static_cast<double>(presentationTimeUs_) / 1e6; }
  // The picture area that counts, in buffer pixels: the whole buffer.
  RectF cleanAperture() const { return RectF(0.0f, 0.0f, float(width_), float(height_)); }

  int lumaStride() const { return width_; }
  int chromaStride() const { return width_; }
  const std::uint8_t* lumaPlane() const;
  const std::uint8_t* chromaPlane() const;
  // Writable planes, for the producer only (see above).
  std::uint8_t* mutableLumaPlane();
  std::uint8_t* mutableChromaPlane();

 private:
  int width_ = 0;
  int height_ = 0;
  std::int64_t presentationTimeUs_ = 0;
  // Luma then chroma in one block.
  std::shared_ptr<std::vector<std::uint8_t>> planes_;
};
