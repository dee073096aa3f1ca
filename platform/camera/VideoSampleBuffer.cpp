#include "platform/camera/VideoSampleBuffer.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t clampByte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

VideoSampleBuffer VideoSampleBuffer::allocate(int width, int height, std::int64_t presentationTimeUs) {
  VideoSampleBuffer buffer;
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return buffer;
  if (static_cast<std::int64_t>(width) * height > kMaxPixels) return buffer;
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  buffer.planes_ = std::make_shared<std::vector<std::uint8_t>>(luma + luma / 2);
  buffer.width_ = width;
  buffer.height_ = height;
  buffer.presentationTimeUs_ = presentationTimeUs;
  return buffer;
}

VideoSampleBuffer VideoSampleBuffer::fromImage(const QImage& picture, std::int64_t presentationTimeUs) {
  if (picture.isNull()) return {};
  VideoSampleBuffer buffer = allocate(picture.width(), picture.height(), presentationTimeUs);
  if (buffer.isNull()) return buffer;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const int w = buffer.width_;
  const int h = buffer.height_;
  std::uint8_t* luma = buffer.mutableLumaPlane();
  std::uint8_t* chroma = buffer.mutableChromaPlane();
  for (int y = 0; y < h; y += 2) {
    const auto* row0 = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    const auto* row1 = reinterpret_cast<const QRgb*>(rgb.constScanLine(y + 1));
    std::uint8_t* chromaRow = chroma + static_cast<std::size_t>(y / 2) * w;
    for (int x = 0; x < w; x += 2) {
      float sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
      for (int dy = 0; dy < 2; ++dy) {
        const QRgb* row = dy == 0 ? row0 : row1;
        for (int dx = 0; dx < 2; ++dx) {
          const QRgb p = row[x + dx];
          const float r = float(qRed(p)), g = float(qGreen(p)), b = float(qBlue(p));
          luma[static_cast<std::size_t>(y + dy) * w + x + dx] = clampByte(0.299f * r + 0.587f * g + 0.114f * b);
          sumR += r;
          sumG += g;
          sumB += b;
        }
      }
      const float r = sumR / 4.0f, g = sumG / 4.0f, b = sumB / 4.0f;
      chromaRow[x] = clampByte(128.0f - 0.168736f * r - 0.331264f * g + 0.5f * b);
      chromaRow[x + 1] = clampByte(128.0f + 0.5f * r - 0.418688f * g - 0.081312f * b);
    }
  }
  return buffer;
}

const std::uint8_t* VideoSampleBuffer::lumaPlane() const { return planes_ ? planes_->data() : nullptr; }

const std::uint8_t* VideoSampleBuffer::chromaPlane() const {
  return planes_ ? planes_->data() + static_cast<std::size_t>(width_) * height_ : nullptr;
}

std::uint8_t* VideoSampleBuffer::mutableLumaPlane() { return planes_ ? planes_->data() : nullptr; }

std::uint8_t* VideoSampleBuffer::mutableChromaPlane() {
  return planes_ ? planes_->data() + static_cast<std::size_t>(width_) * height_ : nullptr;
}
