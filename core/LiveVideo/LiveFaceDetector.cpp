#include "core/LiveVideo/LiveFaceDetector.h"

#include <algorithm>

LiveFaceDetector::LiveFaceDetector(std::shared_ptr<FaceFinder> finder) : finder_(std::move(finder)) {}

int LiveFaceDetector::imageOrientationForDeviceOrientation(DeviceOrientation orientation) {
  switch (orientation) {
    case DeviceOrientation::PortraitUpsideDown:
      return 8;
    case DeviceOrientation::LandscapeLeft:
      return 1;
    case DeviceOrientation::LandscapeRight:
      return 3;
    default:
      return 6;
  }
}

QImage LiveFaceDetector::uprightLuma(const VideoSampleBuffer& frame, int orientation) {
  if (frame.isNull()) return QImage();
  const int w = frame.width(), h = frame.height();
  const bool turned = orientation == 6 || orientation == 8;
  QImage upright(turned ? h : w, turned ? w : h, QImage::Format_Grayscale8);
  if (upright.isNull()) return upright;
  const std::uint8_t* luma = frame.lumaPlane();
  const int stride = frame.lumaStride();
  for (int i = 0; i < upright.height(); ++i) {
    uchar* out = upright.scanLine(i);
    for (int j = 0; j < upright.width(); ++j) {
      int r = i, c = j;  // buffer row and column of upright pixel (i, j)
      if (orientation == 3) r = h - 1 - i, c = w - 1 - j;
      else if (orientation == 6) r = h - 1 - j, c = i;
      else if (orientation == 8) r = j, c = w - 1 - i;
      out[j] = luma[std::size_t(r) * stride + c];
    }
  }
  return upright;
}

PointF LiveFaceDetector::bufferPointFromUpright(PointF p, int bufferWidth, int bufferHeight, int orientation) {
  const float w = float(bufferWidth), h = float(bufferHeight);
  switch (orientation) {
    case 3:
      return PointF(w - p.x, h - p.y);
    case 6:
      return PointF(w - p.y, p.x);
    case 8:
      return PointF(p.y, h - p.x);
    default:
      return p;
  }
}

std::vector<FaceFeature> LiveFaceDetector::featuresInFrame(const VideoSampleBuffer& frame, int orientation) {
  if (!finder_ || frame.isNull()) return {};
  const std::optional<std::vector<FaceFeature>> found = finder_->featuresInLiveImage(uprightLuma(frame, orientation));
  if (!found) return {};
  const auto toBuffer = [&](PointF p) { return bufferPointFromUpright(p, frame.width(), frame.height(), orientation); };
  const auto toBufferOpt = [&](const std::optional<PointF>& p) {
    return p ? std::optional<PointF>(toBuffer(*p)) : std::nullopt;
  };
  std::vector<FaceFeature> features;
  for (const FaceFeature& f : *found) {
    FaceFeature mapped;
    const PointF a = toBuffer(f.bounds.origin);
    const PointF b = toBuffer(PointF(f.bounds.maxX(), f.bounds.maxY()));
    mapped.bounds = RectF(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
    mapped.leftEyePosition = toBufferOpt(f.leftEyePosition);
    mapped.rightEyePosition = toBufferOpt(f.rightEyePosition);
    mapped.mouthPosition = toBufferOpt(f.mouthPosition);
    features.push_back(mapped);
  }
  return features;
}
