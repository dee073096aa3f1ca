/*
 * Tests how a photo becomes texture data for GLES1 and how that data is uploaded. Each side rounds
 * up to a power of two no larger than 2048; a longer side, zero or a negative side gives 0. The
 * constructor fills a buffer, bottom row first, with premultiplied RGBA. It places the photo
 * unscaled in the lower left corner and leaves texId at 0. loadTexture then takes a GL name,
 * empties the buffer and scales the texture matrix so that coordinates 0 to 1 cover only the
 * photo. A destroyed texture's name may stay with the context for the next upload.
 */
#include "core/engine/KelvoTexture.h"

#include <gtest/gtest.h>

#include "platform/GLES1Context.h"

namespace {

// Sides round to the next power of two at or above them, so 640, 960 and 768 all give 1024, 3
// gives 4, and 1 gives 2 rather than 1.
TEST(KelvoTextureTest, SidesRoundUpToPowersOfTwoUpTo2048) {
  const std::pair<int, uint32_t> cases[] = {{640, 1024}, {960, 1024}, {768, 1024}, {1024, 1024}, {320, 512},
                                            {480, 512},  {100, 128},  {2048, 2048}, {2049, 0},   {1, 2},
                                            {2, 2},      {3, 4},      {0, 0},       {-5, 0}};
  for (auto [side, expected] : cases) EXPECT_EQ(KelvoTexture::textureSide(side), expected) << side;
}

// Width and height round separately, so 2048 x 100 becomes 2048 x 128. The buffer holds 4 bytes
// for each padded texel: 1024 · 1024 · 4 bytes for 640 x 960.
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

// A width of 2049 rounds to 0, which leaves the buffer empty, while the height still rounds on its
// own and 4 stays 4.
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
  // Buffer row 0 is the image's last row. Byte 0 is the blue bottom row. Byte 16 starts the next
  // row up (4 texels of 4 bytes), the half-transparent white premultiplied to about 128. Byte 48
  // starts the red top row.
  QImage bitmap(4, 4, QImage::Format_ARGB32);
  bitmap.fill(qRgb(255, 0, 0));                       // top rows: red
  for (int x = 0; x < 4; ++x) {
    bitmap.setPixel(x, 3, qRgba(0, 0, 255, 255));     // bottom row: blue
    bitmap.setPixel(x, 2, qRgba(255, 255, 255, 128));  // half-transparent white
  }
  // The Down orientation is passed to show that the data ignores it.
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

// A photo whose sides are not powers of two sits unscaled in the bottom-left corner;
// its last column and row are repeated once into the padding, the rest is clear,
// even in a buffer that held an earlier texture.
TEST(KelvoTextureTest, PhotoIsCopiedUnscaledIntoThePaddedTexture) {
  // A 3 x 2 photo pads to 4 x 2. texel(x, row) reads index row · 4 + x of the bottom-up buffer, so
  // row 0 is the photo's bottom row. Premultiplied values stay as set, including alpha 100, and
  // column 3 copies column 2.
  QImage bitmap(3, 2, QImage::Format_ARGB32_Premultiplied);
  const QRgb top[3] = {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)};
  const QRgb bottom[3] = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgba(7, 8, 9, 100)};
  for (int x = 0; x < 3; ++x) {
    bitmap.setPixel(x, 0, top[x]);
    bitmap.setPixel(x, 1, bottom[x]);
  }
  KelvoTexture texture{Image(bitmap)};
  ASSERT_EQ(texture.width(), 4u);
  ASSERT_EQ(texture.height(), 2u);
  EXPECT_EQ(texture.contentWidth(), 3u);
  EXPECT_EQ(texture.contentHeight(), 2u);
  const uint8_t* d = texture.data().data();
  const auto texel = [d](int x, int row) {
    const uint8_t* p = d + (row * 4 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(texel(0, 0), (std::vector<int>{1, 2, 3, 255}));
  EXPECT_EQ(texel(2, 0), (std::vector<int>{7, 8, 9, 100}));
  EXPECT_EQ(texel(3, 0), texel(2, 0)) << "edge repeated";
  EXPECT_EQ(texel(1, 1), (std::vector<int>{40, 50, 60, 255}));
  EXPECT_EQ(texel(3, 1), texel(2, 1));

  {
    // Leaves an opaque buffer behind for the next texture to reuse.
    QImage white(2, 8, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    // Its buffer is 2 · 8 · 4 = 64 bytes, the size the next texture needs, so any padding byte
    // left from it would read 255 instead of 0.
    KelvoTexture spent{Image(white)};
  }
  // RGB32 input has no alpha channel and must come out with alpha 255.
  QImage tall(2, 5, QImage::Format_RGB32);  // converted on the way
  tall.fill(qRgb(200, 100, 50));
  KelvoTexture padded{Image(tall)};
  // 2 x 5 pads to 2 x 8 with rows of 2 · 4 = 8 bytes. Row 5 starts at byte 40 and repeats the
  // photo's top row, and rows 6 and 7, from byte 48, must be zero.
  ASSERT_EQ(padded.data().size(), 2u * 8u * 4u);
  const uint8_t* p = padded.data().data();
  EXPECT_EQ((std::vector<int>{p[5 * 8], p[5 * 8 + 1], p[5 * 8 + 2], p[5 * 8 + 3]}),
            (std::vector<int>{200, 100, 50, 255}))
      << "top row repeated";
  for (std::size_t i = 6 * 8; i < padded.data().size(); ++i) EXPECT_EQ(p[i], 0) << i;
}

// Texture coordinates 0 to 1 must span the photo: the upload scales the texture matrix.
TEST(KelvoTextureTest, UploadPointsTheTextureMatrixAtThePhoto) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  // The matrix scale is the photo side over the texture side: 640 / 1024 = 0.625, 960 / 1024 =
  // 0.9375 and 1024 / 1024 = 1. The upload must leave GL back in modelview mode.
  const struct {
    int w, h;
    float sx, sy;
  } cases[] = {{640, 960, 0.625f, 0.9375f}, {768, 1024, 0.75f, 1.0f}, {320, 480, 0.625f, 0.9375f}};
  for (const auto& c : cases) {
    QImage bitmap(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::gray);
    KelvoTexture texture{Image(bitmap)};
    texture.loadTexture();
    GLfloat m[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], c.sx) << c.w << " x " << c.h;
    EXPECT_EQ(m[5], c.sy) << c.w << " x " << c.h;
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
}

// After the upload, textureName and texId agree, the buffer is emptied, and GL knows the name as a
// texture.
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

// The context keeps one name of a destroyed texture for the next upload.
TEST(KelvoTextureTest, NextTextureOfTheContextReusesTheName) {
  auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  QImage bitmap(40, 60, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::blue);
  GLuint first = 0, second = 0;
  {
    // Both textures are destroyed at the end of the block. The check after it demands that exactly
    // one of their names is still a texture.
    KelvoTexture a{Image(bitmap)}, b{Image(bitmap)};
    a.loadTexture();
    b.loadTexture();
    first = a.textureName();
    second = b.textureName();
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(glIsTexture(first) == GL_TRUE, glIsTexture(second) == GL_FALSE) << "one kept, one deleted";
  KelvoTexture next{Image(bitmap)};
  next.loadTexture();
  EXPECT_EQ(glIsTexture(next.textureName()), GL_TRUE);
  // Whether the kept name is reused or GL issues a name again, it must be one of the two earlier
  // names.
  EXPECT_TRUE(next.textureName() == first || next.textureName() == second);
}

}  // namespace
