#include <gtest/gtest.h>

#include <QImage>

#include "platform/camera/CameraFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// An AVFrame over the picture's pixels (kept alive by the caller).
AVFrame* frameOver(QImage& picture) {
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_BGRA;
  frame->width = picture.width();
  frame->height = picture.height();
  frame->data[0] = picture.bits();
  frame->linesize[0] = int(picture.bytesPerLine());
  return frame;
}
}  // namespace

// The upright picture, white along its top and black along its right, becomes the
// landscape buffer: its top at the buffer's left column, its right at the top row,
// at full range (white 255, black 0).
TEST(CameraFrameConverterTest, TurnsTheUprightPictureIntoAFullRangeLandscapeBuffer) {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(128, 128, 128));
  for (int x = 0; x < 64; ++x) picture.setPixel(x, 0, qRgb(255, 255, 255));
  for (int y = 0; y < 48; ++y) picture.setPixel(63, y, qRgb(0, 0, 0));
  AVFrame* frame = frameOver(picture);
  CameraFrameConverter converter;
  QString error;
  const VideoSampleBuffer buffer = converter.convert(frame, 1234, &error);
  av_frame_free(&frame);
  ASSERT_FALSE(buffer.isNull()) << error.toStdString();
  EXPECT_EQ(buffer.width(), 48);
  EXPECT_EQ(buffer.height(), 64);
  EXPECT_EQ(buffer.presentationTimeUs(), 1234);
  const auto luma = [&](int x, int y) { return int(buffer.lumaPlane()[y * buffer.lumaStride() + x]); };
  EXPECT_EQ(luma(0, 32), 255);   // the picture's top row
  EXPECT_EQ(luma(24, 0), 0);     // its right column
  EXPECT_EQ(luma(24, 63), 128);  // its left column
  EXPECT_EQ(luma(47, 32), 128);  // its bottom row
  const std::uint8_t* chroma = buffer.chromaPlane() + 16 * buffer.chromaStride() + 2 * 12;
  EXPECT_EQ(chroma[0], 128);  // grey: no colour
  EXPECT_EQ(chroma[1], 128);
}

TEST(CameraFrameConverterTest, LeavesOutAnOddLineAndRefusesEmptyPictures) {
  QImage odd(33, 21, QImage::Format_RGB32);
  odd.fill(Qt::white);
  AVFrame* frame = frameOver(odd);
  CameraFrameConverter converter;
  const VideoSampleBuffer buffer = converter.convert(frame, 0);
  EXPECT_EQ(buffer.width(), 20);
  EXPECT_EQ(buffer.height(), 32);
  frame->width = 1;
  QString error;
  EXPECT_TRUE(converter.convert(frame, 0, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
  av_frame_free(&frame);
}
