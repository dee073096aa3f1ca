#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>

#include "platform/camera/VideoSampleBuffer.h"

TEST(VideoSampleBufferTest, RefusesSizesThatHaveNoHalfSizeChroma) {
  struct Case {
    int width, height;
    bool valid;
  };
  for (const Case& c : {Case{640, 480, true}, Case{2, 2, true}, Case{641, 480, false}, Case{640, 481, false},
                        Case{0, 480, false}, Case{-2, 4, false}, Case{8192, 8192, false}}) {
    const VideoSampleBuffer buffer = VideoSampleBuffer::allocate(c.width, c.height, 5);
    EXPECT_EQ(!buffer.isNull(), c.valid) << c.width << "x" << c.height;
    if (!c.valid) continue;
    EXPECT_EQ(buffer.width(), c.width);
    EXPECT_EQ(buffer.height(), c.height);
    EXPECT_EQ(buffer.presentationTimeUs(), 5);
    EXPECT_EQ(buffer.chromaPlane() - buffer.lumaPlane(), std::ptrdiff_t(c.width) * c.height);
  }
  EXPECT_TRUE(VideoSampleBuffer::fromImage(QImage(), 0).isNull());
  EXPECT_TRUE(VideoSampleBuffer::fromImage(QImage(3, 2, QImage::Format_RGB32), 0).isNull());
}

TEST(VideoSampleBufferTest, ConvertsPicturesToFullRangeYCbCr) {
  // Expected full-range BT.601 values of pure colours.
  struct Case {
    QRgb colour;
    int y, cb, cr;
  };
  const Case cases[] = {{qRgb(0, 0, 0), 0, 128, 128},     {qRgb(255, 255, 255), 255, 128, 128},
                        {qRgb(255, 0, 0), 76, 85, 255},    {qRgb(0, 255, 0), 150, 44, 21},
                        {qRgb(0, 0, 255), 29, 255, 107},   {qRgb(128, 128, 128), 128, 128, 128}};
  for (const Case& c : cases) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(c.colour);
    const VideoSampleBuffer buffer = VideoSampleBuffer::fromImage(picture, 0);
    ASSERT_FALSE(buffer.isNull());
    const QColor name(c.colour);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(buffer.lumaPlane()[i], c.y, 1) << name.name().toStdString();
    for (int i = 0; i < 4; i += 2) {
      EXPECT_NEAR(buffer.chromaPlane()[i], c.cb, 1) << name.name().toStdString();
      EXPECT_NEAR(buffer.chromaPlane()[i + 1], c.cr, 1) << name.name().toStdString();
    }
  }
}

TEST(VideoSampleBufferTest, ChromaSamplesTheirOwnTwoByTwoBlock) {
  // Left block red, right block blue: each chroma pair follows its own block only.
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(qRgb(255, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
  const VideoSampleBuffer buffer = VideoSampleBuffer::fromImage(picture, 0);
  ASSERT_FALSE(buffer.isNull());
  EXPECT_NEAR(buffer.chromaPlane()[0], 85, 1);
  EXPECT_NEAR(buffer.chromaPlane()[1], 255, 1);
  EXPECT_NEAR(buffer.chromaPlane()[2], 255, 1);
  EXPECT_NEAR(buffer.chromaPlane()[3], 107, 1);
  EXPECT_EQ(buffer.lumaPlane()[1], buffer.lumaPlane()[5]);  // second row, same column
}
