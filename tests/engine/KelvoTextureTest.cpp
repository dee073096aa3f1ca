#include "core/engine/KelvoTexture.h"

#include <gtest/gtest.h>

#include "platform/GLES1Context.h"

namespace {

TEST(KelvoTextureTest, SidesRoundUpToPowersOfTwoUpTo2048) {
  const std::pair<int, uint32_t> cases[] = {{640, 1024}, {960, 1024}, {768, 1024}, {1024, 1024}, {320, 512},
                                            {480, 512},  {100, 128},  {2048, 2048}, {2049, 0},   {1, 2},
                                            {2, 2},      {3, 4},      {0, 0},       {-5, 0}};
  for (auto [side, expected] : cases) EXPECT_EQ(KelvoTexture::textureSide(side), expected) << side;
}

TEST(KelvoTextureTest, SizesFollowTheImage) {
  const struct {
    int w, h;
    uint32_t tw, th;
  } cases[] = {{640, 960, 1024, 1024}, {768, 1024, 1024, 1024}, {320, 480, 512, 512}, {2048, 100, 2048, 128}};
  for (const auto& c : cases) {
    QImage bitmap(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::gray);
    KelvoTexture texture{Image(bitmap)};
    EXPECT_EQ(texture.width(), c.tw) << c.w << " x " << c.h;
    EXPECT_EQ(texture.height(), c.th);
    EXPECT_EQ(texture.data().size(), std::size_t(c.tw) * c.th * 4);
    EXPECT_TRUE(texture.tag());
    EXPECT_EQ(texture.texId(), 0u);
  }
}

TEST(KelvoTextureTest, TooWideImageGivesAnEmptyTexture) {
  QImage bitmap(2049, 4, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::gray);
  KelvoTexture texture{Image(bitmap)};
  EXPECT_EQ(texture.width(), 0u);
  EXPECT_EQ(texture.height(), 4u);
  EXPECT_TRUE(texture.data().empty());
  EXPECT_TRUE(texture.tag());
}

// Rows from the photo's bottom upwards, RGBA premultiplied, orientation ignored.
TEST(KelvoTextureTest, DataStartsWithTheBottomRowInPremultipliedRgba) {
  QImage bitmap(4, 4, QImage::Format_ARGB32);
  bitmap.fill(qRgb(255, 0, 0));                       // top rows: red
  for (int x = 0; x < 4; ++x) {
    bitmap.setPixel(x, 3, qRgba(0, 0, 255, 255));     // bottom row: blue
    bitmap.setPixel(x, 2, qRgba(255, 255, 255, 128));  // half-transparent white
  }
  KelvoTexture texture{Image(bitmap, ImageOrientation::Down)};
  ASSERT_EQ(texture.data().size(), 64u);
  const uint8_t* d = texture.data().data();
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}), (std::vector<int>{0, 0, 255, 255}));
  const uint8_t* row1 = d + 16;
  EXPECT_NEAR(row1[0], 128, 1);
  EXPECT_NEAR(row1[1], 128, 1);
  EXPECT_EQ(row1[3], 128);
  const uint8_t* top = d + 48;
  EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}), (std::vector<int>{255, 0, 0, 255}));
}

TEST(KelvoTextureTest, UploadGivesANameAndFreesThePixels) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  QImage bitmap(40, 60, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::blue);
  KelvoTexture texture{Image(bitmap)};
  texture.loadTexture();
  EXPECT_NE(texture.textureName(), 0u);
  EXPECT_EQ(texture.textureName(), texture.texId());
  EXPECT_TRUE(texture.data().empty());
  EXPECT_EQ(glIsTexture(texture.textureName()), GL_TRUE);
}

}  // namespace
