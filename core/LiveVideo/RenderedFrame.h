// The live renderer's read-back of one drawn frame: the one picture that both the
// live view on screen and the movie recorder use. `image` is upright, at the live
// view's pixel size (points times the view's content scale), opaque, in
// Format_ARGB32_Premultiplied; `presentationTimeUs` is the presentation time of the
// camera frame it was drawn from (VideoSampleBuffer's clock). A value: copies share
// the pixels, and a later frame never changes an earlier picture.
#pragma once

#include <QImage>
#include <cstdint>

struct RenderedFrame {
  QImage image;
  std::int64_t presentationTimeUs = 0;

  bool isNull() const { return image.isNull(); }
};
