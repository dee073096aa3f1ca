// RawImage: pixel layout, rectangle conversion, statistics and colour operations on
// small fixtures written byte by byte (alpha, red, green, blue, premultiplied).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/engine/RawImage.h"
#include "platform/Log.h"

namespace {

using Px = std::array<int, 4>;  // alpha, red, green, blue as stored

RawImage makeBuffer(int w, int h, const std::vector<Px>& pixels) {
  RawImage img(SizeF(static_cast<float>(w), static_cast<float>(h)));
  uint8_t* d = img.m_imageData();
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int c = 0; c < 4; ++c) d[4 * i + c] = static_cast<uint8_t>(pixels[i][c]);
  return img;
}

RawImage filledBuffer(int w, int h, Px p) {
  return makeBuffer(w, h, std::vector<Px>(static_cast<size_t>(w) * h, p));
}

Px pixelAt(const RawImage& img, int x, int y) {
  const uint8_t* d = img.m_imageData() + 4 * (static_cast<size_t>(y) * img.m_width() + x);
  return {d[0], d[1], d[2], d[3]};
}

// A mask image whose alpha at each pixel is the given value (colour black).
Image maskImage(int w, int h, const std::vector<int>& alphas) {
  QImage m(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.setPixel(x, y, qRgba(0, 0, 0, alphas[static_cast<size_t>(y) * w + x]));
  return Image(m);
}

std::vector<Px> allPixels(const RawImage& img) {
  std::vector<Px> out;
  for (int y = 0; y < img.m_height(); ++y)
    for (int x = 0; x < img.m_width(); ++x) out.push_back(pixelAt(img, x, y));
  return out;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<Px> opaque(const std::vector<std::array<int, 3>>& colors) {
  std::vector<Px> out;
  for (auto c : colors) out.push_back({255, c[0], c[1], c[2]});
  return out;
}

}  // namespace

// ---------- layout and conversion ----------

TEST(RawImageLayout, BytesAreAlphaRedGreenBlueWithRowZeroAtTheTop) {
  QImage q(2, 2, QImage::Format_ARGB32_Premultiplied);
  q.setPixel(0, 0, qRgba(200, 100, 50, 255));  // top left
  q.setPixel(1, 0, qRgba(1, 2, 3, 255));
  q.setPixel(0, 1, qRgba(64, 32, 16, 128));  // bottom left, premultiplied
  q.setPixel(1, 1, qRgba(0, 0, 0, 0));
  RawImage img{Image(q)};
  ASSERT_EQ(img.m_width(), 2);
  ASSERT_EQ(img.bitmapBytesPerRow(), 8);
  ASSERT_EQ(img.bitmapByteCount(), 16);
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 200, 100, 50}));
  EXPECT_EQ(pixelAt(img, 1, 0), (Px{255, 1, 2, 3}));
  EXPECT_EQ(pixelAt(img, 0, 1), (Px{128, 64, 32, 16}));

  // And back: an independent copy with the same words.
  QImage back = img.getImage().bitmap();
  img.m_imageData()[1] = 0;
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(back.pixel(0, 0), qRgba(200, 100, 50, 255));
  EXPECT_EQ(back.pixel(0, 1), q.pixel(0, 1));
  EXPECT_EQ(img.getImage().scale(), 1.0f);
}

TEST(RawImageLayout, ScaleGivesTruncatedSizeAndStretchedPicture) {
  QImage q(5, 7, QImage::Format_ARGB32_Premultiplied);
  q.fill(qRgba(10, 20, 30, 255));
  RawImage img(Image(q), 0.5f);
  EXPECT_EQ(img.m_width(), 2);
  EXPECT_EQ(img.m_height(), 3);
  EXPECT_EQ(img.scale(), 0.5f);
  EXPECT_EQ(pixelAt(img, 1, 2), (Px{255, 10, 20, 30}));
  EXPECT_FALSE(img.hasMask());
}

TEST(RawImageLayout, QuarterTurnedPhotoIsDrawnUpright) {
  // A 2 x 1 bitmap shown turned a quarter turn clockwise: 1 x 2 upright, its left pixel on top.
  QImage q(2, 1, QImage::Format_ARGB32_Premultiplied);
  q.setPixel(0, 0, qRgba(255, 0, 0, 255));
  q.setPixel(1, 0, qRgba(0, 0, 255, 255));
  RawImage img(Image(q, ImageOrientation::Right));
  ASSERT_EQ(img.m_width(), 1);
  ASSERT_EQ(img.m_height(), 2);
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 255, 0, 0}));
  EXPECT_EQ(pixelAt(img, 0, 1), (Px{255, 0, 0, 255}));
}

TEST(RawImageLayout, DegenerateSizesGiveAnEmptyBufferThatEveryOperationAccepts) {
  LogCapture log;
  QImage q(4, 4, QImage::Format_ARGB32_Premultiplied);
  q.fill(Qt::white);
  std::vector<RawImage> buffers;
  buffers.emplace_back(Image(q), kNaN);
  buffers.emplace_back(Image(q), -1.0f);
  buffers.emplace_back(Image(q), kInf);
  buffers.emplace_back(SizeF(kNaN, 3.0f));
  buffers.emplace_back(SizeF(100000.0f, 100000.0f));
  buffers.emplace_back(Image());
  for (RawImage& img : buffers) {
    EXPECT_EQ(img.bitmapByteCount(), 0);
    EXPECT_TRUE(img.getImage().isNull());
    EXPECT_EQ(img.getMedianLuminosityInRect(RectF(0, 0, 4, 4)), -1);
    img.setMask(Image(q));
    img.addLuminosity(10);
    img.setHueLeft(RGBColor{1, 2, 3}, RGBColor{4, 5, 6});
    img.setHueWithLuminosityLeft(RGBColor{1, 2, 3}, RGBColor{4, 5, 6}, 1.0f, 10, 20);
    img.setFastBlur(2, 2);
    img.autoContrastWithSrcRect(RectF(0, 0, 4, 4));
  }
  EXPECT_TRUE(log.contains("too large"));
}

TEST(RawImageLayout, SetMaskReplacesAndRemovesTheMask) {
  RawImage img = filledBuffer(2, 1, {255, 100, 100, 100});
  img.setMask(maskImage(1, 1, {255}));  // stretched over the buffer
  ASSERT_TRUE(img.hasMask());
  EXPECT_EQ(img.m_maskData()[0], 255);
  EXPECT_EQ(img.m_maskData()[4], 255);
  img.setMask(maskImage(2, 1, {0, 7}));
  EXPECT_EQ(img.m_maskData()[0], 0);
  EXPECT_EQ(img.m_maskData()[4], 7);
  img.setMask(Image());
  EXPECT_FALSE(img.hasMask());
  EXPECT_EQ(img.m_maskData(), nullptr);
}

TEST(RawImageLayout, ConvertRect) {
  struct Case {
    const char* name;
    float scale;
    RectF in;
    RectF out;
  } cases[] = {
      {"scaled and floored", 0.25f, RectF(10, 10, 12, 12), RectF(2, 2, 3, 3)},
      {"clipped to the buffer", 1.0f, RectF(-5, 15, 10, 10), RectF(0, 15, 5, 5)},
      {"negative size is the other side", 1.0f, RectF(5, 5, -3, -2), RectF(2, 3, 3, 2)},
      {"outside", 1.0f, RectF(25, 0, 5, 5), RectF()},
      {"floors to zero width", 0.25f, RectF(0, 0, 3, 10), RectF()},
      {"NaN origin", 1.0f, RectF(kNaN, 0, 5, 5), RectF()},
      {"infinite size", 1.0f, RectF(0, 0, kInf, 5), RectF()},
      {"null rectangle", 1.0f, RectF::null(), RectF()},
      {"huge but finite", 1.0f, RectF(-1e30f, -1e30f, 3e30f, 3e30f), RectF(0, 0, 20, 20)},
  };
  for (const Case& c : cases) {
    QImage q(static_cast<int>(20 / c.scale), static_cast<int>(20 / c.scale), QImage::Format_ARGB32_Premultiplied);
    q.fill(Qt::black);
    RawImage img(Image(q), c.scale);
    ASSERT_EQ(img.m_width(), 20);
    const RectF r = img.convertRect(c.in);
    if (c.out.size.width == 0) {
      EXPECT_TRUE(r.size.width == 0 || r.size.height == 0) << c.name;
    } else {
      EXPECT_EQ(r, c.out) << c.name;
    }
  }
}

// ---------- statistics ----------

TEST(RawImageStatistics, EmptyRectangleGivesBlackAndMinusOne) {
  RawImage img = filledBuffer(4, 4, {255, 90, 90, 90});
  for (RectF r : {RectF(10, 10, 2, 2), RectF(0, 0, 0, 4), RectF(kNaN, 0, 2, 2), RectF(0, 0, 0.5f, 4)}) {
    EXPECT_EQ(img.getMedianHueInRect(r), RGBColor());
    EXPECT_EQ(img.getAverageHueInRect(r), RGBColor());
    EXPECT_EQ(img.getAverageLuminosityInRect(r), -1);
    EXPECT_EQ(img.getMedianLuminosityInRect(r), -1);
    EXPECT_EQ(img.getContrastInRect(r), -1);
  }
}

TEST(RawImageStatistics, AlphaZeroAndMaskZeroAreNeverCounted) {
  // Pixel 0: transparent (with stray colour bytes); pixel 1: masked out; pixel 2: counted.
  RawImage img = makeBuffer(3, 1, {{0, 250, 250, 250}, {255, 240, 240, 240}, {255, 20, 40, 60}});
  img.setMask(maskImage(3, 1, {255, 0, 255}));
  const RectF all(0, 0, 3, 1);
  EXPECT_EQ(img.getMedianHueInRect(all), (RGBColor{20, 40, 60}));
  EXPECT_EQ(img.getAverageHueInRect(all), (RGBColor{20, 40, 60}));
  EXPECT_EQ(img.getAverageLuminosityInRect(all), 40);
  EXPECT_EQ(img.getMedianLuminosityInRect(all), 40);
  // The contrast counts every pixel, masked or transparent, by its stored bytes.
  EXPECT_EQ(img.getContrastInRect(all), 250 - 40);

  // No counted pixel: black and 0.
  const RectF firstTwo(0, 0, 2, 1);
  EXPECT_EQ(img.getMedianHueInRect(firstTwo), RGBColor());
  EXPECT_EQ(img.getAverageHueInRect(firstTwo), RGBColor());
  EXPECT_EQ(img.getAverageLuminosityInRect(firstTwo), 0);
  EXPECT_EQ(img.getMedianLuminosityInRect(firstTwo), 0);
}

TEST(RawImageStatistics, MedianTakesEachChannelFromItsOwnSortedList) {
  RawImage img = makeBuffer(2, 2, opaque({{10, 200, 7}, {40, 100, 5}, {20, 150, 9}, {30, 50, 1}}));
  // Index 2 of each sorted list: red 10,20,30,40; green 50,100,150,200; blue 1,5,7,9.
  EXPECT_EQ(img.getMedianHueInRect(RectF(0, 0, 2, 2)), (RGBColor{30, 150, 7}));
  EXPECT_EQ(img.getMedianHueInRect(RectF(0, 0, 2, 2), 0.0f), (RGBColor{10, 50, 1}));
}

TEST(RawImageStatistics, PercentileIndex) {
  std::vector<std::array<int, 3>> colors;
  for (int i = 0; i < 50; ++i) colors.push_back({100 + i, 200 - i, i});
  RawImage img = makeBuffer(50, 1, opaque(colors));
  const RectF all(0, 0, 50, 1);
  EXPECT_EQ(img.getMedianHueInRect(all, 0.01f), (RGBColor{100, 151, 0}));      // trunc(0.5) = 0
  EXPECT_EQ(img.getMedianHueInRect(all, 0.9999999f), (RGBColor{149, 200, 49}));  // limited to n - 1
  EXPECT_EQ(img.getMedianHueInRect(all, 0.3f), (RGBColor{115, 166, 15}));
  EXPECT_EQ(img.getMedianHueInRect(all), (RGBColor{125, 176, 25}));
}

TEST(RawImageStatistics, OnePixelWorkedValues) {
  struct Case {
    Px pixel;
    RGBColor hue;
    int lightness, brightness;
  } cases[] = {
      {{255, 200, 100, 50}, {200, 100, 50}, 125, 116},
      // Straight values: trunc(255.0 / 128 * 64) = 127, trunc(255.0 / 128 * 32) = 63, ... 31.
      {{128, 64, 32, 16}, {127, 63, 31}, 79, 73},
      {{1, 1, 0, 1}, {255, 0, 255}, 127, 170},
  };
  for (const Case& c : cases) {
    RawImage img = makeBuffer(1, 1, {c.pixel});
    const RectF r(0, 0, 1, 1);
    EXPECT_EQ(img.getMedianHueInRect(r), c.hue);
    EXPECT_EQ(img.getAverageHueInRect(r), c.hue);
    EXPECT_EQ(img.getAverageLuminosityInRect(r), c.lightness);
    EXPECT_EQ(img.getMedianLuminosityInRect(r), c.brightness);
  }
}

TEST(RawImageStatistics, MeansAndMedianOfSeveralPixels) {
  RawImage img = makeBuffer(4, 1, opaque({{10, 0, 0}, {20, 0, 0}, {31, 0, 0}, {90, 30, 0}}));
  const RectF all(0, 0, 4, 1);
  EXPECT_EQ(img.getAverageHueInRect(all), (RGBColor{37, 7, 0}));  // 151 / 4, 30 / 4
  EXPECT_EQ(img.getAverageLuminosityInRect(all), (5 + 10 + 15 + 45) / 4);
  // Brightnesses 3, 6, 10, 40: index 2.
  EXPECT_EQ(img.getMedianLuminosityInRect(all), 10);
}

TEST(RawImageStatistics, ReducedBufferReadsTheConvertedRectangle) {
  // Picture of 20 x 20 at scale 0.25: buffer 5 x 5; rectangle (10, 10, 12, 12) reads x, y 2 ... 4.
  RawImage img = filledBuffer(5, 5, {255, 0, 0, 0});
  QImage q(20, 20, QImage::Format_ARGB32_Premultiplied);
  q.fill(Qt::black);
  RawImage scaled(Image(q), 0.25f);
  ASSERT_EQ(scaled.m_width(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= 2 && y >= 2;
      uint8_t* p = scaled.m_imageData() + 4 * (y * 5 + x);
      p[1] = p[2] = p[3] = inside ? 200 : 10;
    }
  EXPECT_EQ(scaled.getMedianLuminosityInRect(RectF(10, 10, 12, 12)), 200);
  EXPECT_EQ(scaled.getAverageLuminosityInRect(RectF(10, 10, 12, 12)), 200);
  EXPECT_EQ(scaled.getMedianLuminosityInRect(RectF(6, 6, 8, 8)), 10);  // x, y 1 ... 2
}

TEST(RawImageStatistics, Contrast) {
  // Uniform grey of brightness 100 over 1600 pixels: 0.
  EXPECT_EQ(filledBuffer(40, 40, {255, 100, 100, 100}).getContrastInRect(RectF(0, 0, 40, 40)), 0);
  // 2000 pixels (threshold 2): bins 10 (3 pixels) and 200 (1997) pass; 250 (2 pixels) does not.
  std::vector<Px> px(2000, Px{255, 200, 200, 200});
  for (int i = 0; i < 3; ++i) px[i] = {255, 10, 10, 10};
  px[3] = px[4] = {255, 250, 250, 250};
  EXPECT_EQ(makeBuffer(50, 40, px).getContrastInRect(RectF(0, 0, 50, 40)), 190);
  // Stored bytes: an alpha-128 pixel of straight white counts in bin 128.
  EXPECT_EQ(makeBuffer(2, 1, {{128, 128, 128, 128}, {255, 0, 0, 0}}).getContrastInRect(RectF(0, 0, 2, 1)),
            128);
}

TEST(RawImageStatistics, SumsOverLargeBuffersDoNotOverflow) {
  // 3000 x 3000 white: 9e6 * 255 exceeds 32 bits.
  RawImage img = filledBuffer(3000, 3000, {255, 255, 255, 255});
  const RectF all(0, 0, 3000, 3000);
  EXPECT_EQ(img.getAverageHueInRect(all), (RGBColor{255, 255, 255}));
  EXPECT_EQ(img.getAverageLuminosityInRect(all), 255);
}

// ---------- colour operations ----------

TEST(RawImageColor, InterpolatedColor) {
  const RGBColor a{0, 100, 255}, b{255, 200, 0};
  struct Case {
    float t;
    RGBColor expected;
  } cases[] = {
      {0.0f, a}, {1.0f, b}, {0.5f, {127, 150, 127}}, {-3.0f, a}, {7.0f, b}, {kNaN, a}, {kInf, b}, {-kInf, a},
  };
  for (const Case& c : cases) EXPECT_EQ(RawImage::interpolatedColorFrom(a, b, c.t), c.expected) << c.t;
}

TEST(RawImageColor, HueTransferWithReferenceColoursKeepsPixels) {
  const std::vector<Px> px = {{255, 10, 100, 200}, {255, 50, 60, 70}, {0, 0, 0, 0}, {255, 255, 0, 128}};
  RawImage img = makeBuffer(2, 2, px);
  img.setUseHardEncodedAverage(true);
  img.setAverageLeft({120, 80, 60});
  img.setAverageRight({200, 150, 90});
  img.setHueLeft(RGBColor{120, 80, 60}, RGBColor{200, 150, 90});
  EXPECT_EQ(allPixels(img), px);
  EXPECT_EQ(img.averageLeft(), (RGBColor{120, 80, 60}));  // kept
}

TEST(RawImageColor, HueTransferScalesByTargetOverReference) {
  RawImage img = makeBuffer(2, 1, {{255, 100, 100, 100}, {128, 64, 64, 64}});
  img.setUseHardEncodedAverage(true);
  img.setAverageLeft({50, 0, 100});
  img.setAverageRight({50, 0, 100});
  img.setHueLeft(RGBColor{75, 10, 20}, RGBColor{75, 10, 20});
  // Red: c' * 75 / 50; green: reference 0 gives 0; blue: c' * 20 / 100.
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 150, 0, 20}));
  // Straight 127: red 190, blue 25; premultiplied back at alpha 128: trunc(190 * 128 / 255.0) = 95, 12.
  EXPECT_EQ(pixelAt(img, 1, 0), (Px{128, 95, 0, 12}));
}

// Grey raised to a warm colour: red doubled, green half as much again, blue kept.
// Up to the shoulder the values are as scaled; above it the whole pixel is scaled down
// so that its red rolls off below 255 and the three keep their proportions.
TEST(RawImageColor, HueTransferRollsHighlightsOffWithoutClippingOrTurningTheirHue) {
  const auto transferred = [](int v) {
    RawImage img = makeBuffer(1, 1, {{255, v, v, v}});
    img.setUseHardEncodedAverage(true);
    img.setAverageLeft({100, 100, 100});
    img.setAverageRight({100, 100, 100});
    img.setHueLeft(RGBColor{200, 150, 100}, RGBColor{200, 150, 100});
    return pixelAt(img, 0, 0);
  };
  EXPECT_EQ(transferred(50), (Px{255, 100, 75, 50}));
  EXPECT_EQ(transferred(100), (Px{255, 200, 150, 100}));
  EXPECT_EQ(transferred(107), (Px{255, 214, 160, 107}));  // just below the shoulder
  EXPECT_LT(transferred(110)[1], transferred(130)[1]);  // and apart above the shoulder
  int lastRed = 214;
  for (int v : {120, 150, 200, 255}) {
    const Px p = transferred(v);
    EXPECT_LT(p[1], 255) << v;                       // never clipped
    EXPECT_GE(p[1], lastRed) << v;                   // lighter stays lighter
    EXPECT_NEAR(p[1], 2.0 * p[3], 2.0) << v;         // red still twice blue
    EXPECT_NEAR(p[2], 1.5 * p[3], 2.0) << v;         // green one and a half times
    lastRed = p[1];
  }
  // Transfers that raise no channel are scaled only, whatever the brightness.
  RawImage img = makeBuffer(1, 1, {{255, 250, 250, 250}});
  img.setUseHardEncodedAverage(true);
  img.setAverageLeft({200, 200, 200});
  img.setAverageRight({200, 200, 200});
  img.setHueLeft(RGBColor{200, 180, 100}, RGBColor{200, 180, 100});
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 250, 225, 125}));
}

// Every stored alpha and colour byte (malformed bytes above alpha included) against the
// plain arithmetic: straight value, integer s * target / reference (rolled off above the
// shoulder where the transfer raises a channel), clamp, premultiply.
TEST(RawImageColor, HueTransferQuotientIsExactForEveryStoredByte) {
  struct Case {
    RGBColor target, reference;
  };
  const Case cases[] = {
      {{255, 1, 7}, {255, 255, 3}},
      {{254, 253, 129}, {251, 127, 255}},
      {{1, 255, 200}, {2, 17, 199}},
      {{97, 0, 255}, {1, 9, 0}},
  };
  for (const Case& k : cases) {
    RawImage img(SizeF(256, 256));
    uint8_t* d = img.m_imageData();
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) {
        uint8_t* p = d + 4 * (a * 256 + c);
        p[0] = static_cast<uint8_t>(a);
        p[1] = p[2] = p[3] = static_cast<uint8_t>(c);
      }
    img.setUseHardEncodedAverage(true);
    img.setAverageLeft(k.reference);
    img.setAverageRight(k.reference);
    // Points far to the right: every column takes the left colours unchanged.
    img.setHueLeft(k.target, PointF(1e6f, 0.0f), k.target, PointF(2e6f, 0.0f));
    const int t[3] = {k.target.red, k.target.green, k.target.blue};
    const int r[3] = {k.reference.red, k.reference.green, k.reference.blue};
    int wrong = 0;
    for (int a = 1; a < 256; ++a)
      for (int c = 0; c < 256; ++c) {
        const Px got = pixelAt(img, c, a);
        for (int ch = 0; ch < 3; ++ch) {
          const int s = static_cast<int>((255.0 / a) * c);
          // The three channels scaled; where the transfer raises one, a brightest value
          // above the shoulder K rolls off: all three times
          // (K + (255 - K)(1 - e^(-(m - K) / (255 - K)))) / m.
          int scaled[3];
          bool raised = false;
          for (int k = 0; k < 3; ++k) {
            scaled[k] = r[k] == 0 ? 0 : s * t[k] / r[k];
            raised |= r[k] != 0 && t[k] > r[k];
          }
          const int m = std::max({scaled[0], scaled[1], scaled[2]});
          const double K = RawImage::kShoulder;
          const double factor = raised && m > K ? (K + (255.0 - K) * (1.0 - std::exp(-(m - K) / (255.0 - K)))) / m : 1.0;
          const int n = std::min(static_cast<int>(scaled[ch] * factor), 255);
          if (got[ch + 1] != static_cast<int>(n * (a / 255.0)) && ++wrong <= 5)
            ADD_FAILURE() << "alpha " << a << " byte " << c << " channel " << ch << ": " << got[ch + 1];
        }
      }
    EXPECT_EQ(wrong, 0);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(pixelAt(img, c, 0), (Px{0, c, c, c}));  // alpha 0 untouched
  }
}

TEST(RawImageColor, HueTransferMeasuresReferencesFromTheHalves) {
  RawImage img = makeBuffer(4, 1, opaque({{100, 100, 100}, {100, 100, 100}, {200, 50, 10}, {200, 50, 10}}));
  img.setHueLeft(RGBColor{50, 50, 50}, RGBColor{100, 25, 20});
  EXPECT_EQ(img.averageLeft(), (RGBColor{100, 100, 100}));
  EXPECT_EQ(img.averageRight(), (RGBColor{200, 50, 10}));
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 50, 50, 50}));  // t = 0: target / reference = 1 / 2
}

TEST(RawImageColor, HueTransferBetweenEqualPointsIsAStep) {
  RawImage img = filledBuffer(4, 1, {255, 100, 100, 100});
  img.setUseHardEncodedAverage(true);
  img.setAverageLeft({100, 100, 100});
  img.setAverageRight({100, 100, 100});
  img.setHueLeft(RGBColor{10, 10, 10}, PointF(2, 5), RGBColor{200, 200, 200}, PointF(2, 9));
  EXPECT_EQ(pixelAt(img, 0, 0)[1], 10);
  EXPECT_EQ(pixelAt(img, 1, 0)[1], 10);
  EXPECT_EQ(pixelAt(img, 2, 0)[1], 10);  // value == minA maps to 0
  EXPECT_EQ(pixelAt(img, 3, 0)[1], 200);
}

TEST(RawImageColor, LuminosityTransfer) {
  struct Case {
    const char* name;
    Px pixel;
    RGBColor left, right;
    float strength;
    int lumL;  // reference luminosities are 100 on both sides
    Px expected;
  } cases[] = {
      {"grey pixel gets only the shift", {255, 80, 80, 80}, {200, 100, 100}, {200, 100, 100}, 1.0f, 130,
       {255, 110, 110, 110}},
      {"clamped below", {255, 20, 20, 20}, {200, 100, 100}, {200, 100, 100}, 1.0f, 0, {255, 0, 0, 0}},
      {"clamped above", {255, 220, 220, 220}, {200, 100, 100}, {200, 100, 100}, 1.0f, 200, {255, 255, 255, 255}},
      // rangeP 50, rangeC 100: ratio 0.5; mean 133: 100 + 33.5, 50 - 16.5.
      {"chroma scaled by range ratio", {255, 100, 50, 50}, {200, 100, 100}, {200, 100, 100}, 1.0f, 100,
       {255, 133, 33, 33}},
      {"strength", {255, 100, 50, 50}, {200, 100, 100}, {200, 100, 100}, 0.0f, 100, {255, 100, 50, 50}},
  };
  for (const Case& c : cases) {
    RawImage img = makeBuffer(1, 1, {c.pixel});
    img.setUseHardEncodedAverage(true);
    img.setAverageLuminosityLeft(100);
    img.setAverageLuminosityRight(100);
    img.setHueWithLuminosityLeft(c.left, c.right, c.strength, c.lumL, 100);
    EXPECT_EQ(pixelAt(img, 0, 0), c.expected) << c.name;
  }
}

TEST(RawImageColor, LuminosityTransferShiftFollowsX) {
  // Different colours: shift = trunc(mapValue(x, 0, W, dL, dR)); grey pixels take no chroma.
  RawImage img = filledBuffer(4, 1, {255, 100, 100, 100});
  img.setUseHardEncodedAverage(true);
  img.setAverageLuminosityLeft(100);
  img.setAverageLuminosityRight(100);
  img.setHueWithLuminosityLeft(RGBColor{10, 20, 30}, RGBColor{30, 20, 10}, 1.0f, 100, 140);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(img, x, 0)[1], 100 + 10 * x) << x;
}

TEST(RawImageColor, AddLuminosityIsWeightedByTheMask) {
  RawImage img = filledBuffer(3, 1, {255, 100, 100, 100});
  img.setMask(maskImage(3, 1, {0, 128, 255}));
  img.addLuminosity(50);
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 100, 100, 100}));
  EXPECT_EQ(pixelAt(img, 1, 0), (Px{255, 125, 125, 125}));  // 50 * 128 / 255 = 25.1
  EXPECT_EQ(pixelAt(img, 2, 0), (Px{255, 150, 150, 150}));
}

TEST(RawImageColor, Contrast) {
  RawImage none = makeBuffer(2, 1, {{255, 150, 30, 90}, {255, 64, 100, 3}});
  const std::vector<Px> before = allPixels(none);
  none.setContrast(0.0f, 100);
  EXPECT_EQ(allPixels(none), before);

  RawImage img = makeBuffer(1, 1, {{255, 150, 100, 60}});
  img.setContrast(1.0f, 100);
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 200, 100, 20}));

  // Around the whole buffer's median brightness (index 1 of 40, 100, 160 -> 100).
  RawImage whole = makeBuffer(3, 1, opaque({{40, 40, 40}, {100, 100, 100}, {160, 160, 160}}));
  whole.setContrast(0.5f);
  EXPECT_EQ(allPixels(whole), opaque({{10, 10, 10}, {100, 100, 100}, {190, 190, 190}}));
}

TEST(RawImageColor, ContrastFadesOutsideTheLuminosityRange) {
  // lo 40, hi 200: q 40, lower 80, upper 160.
  struct Case {
    int grey, expected;
  } cases[] = {
      {40, 10},    // fade 1 - 40 / 80 = 0.5: 40 - 60 * 0.5
      {100, 100},  // the median itself
      {120, 140},  // inside: fade 1
      {180, 250},  // fade 1 - 20 / 160 = 0.875: 180 + 80 * 0.875
  };
  for (const Case& c : cases) {
    RawImage img = filledBuffer(1, 1, {255, c.grey, c.grey, c.grey});
    img.setContrast(1.0f, 100, 40, 200);
    EXPECT_EQ(pixelAt(img, 0, 0)[1], c.expected) << c.grey;
  }
}

TEST(RawImageColor, Saturation) {
  struct Case {
    int s;
    Px expected;
  } cases[] = {
      {255, {255, 100, 100, 100}},
      {0, {255, 160, 100, 40}},
      {-255, {255, 220, 100, 0}},  // mean 100: 160 + 60, 40 - 60 clamped
      {128, {255, 129, 100, 70}},  // 160 - 30.12, 40 + 30.12, truncated
  };
  for (const Case& c : cases) {
    RawImage img = filledBuffer(1, 1, {255, 160, 100, 40});
    img.setSaturation(c.s);
    EXPECT_EQ(pixelAt(img, 0, 0), c.expected) << c.s;
  }
}

TEST(RawImageColor, FastBlur) {
  const std::vector<Px> px = {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}};
  for (auto [level, passes] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{-1, 2}}) {
    RawImage img = makeBuffer(3, 1, px);
    img.setFastBlur(level, passes);
    EXPECT_EQ(allPixels(img), px) << level << " " << passes;
  }
  // Forward pass, level 1: arms (x, y ... y + 1) and (x ... x + 1, y), pixels replaced in turn.
  RawImage img = makeBuffer(3, 1, px);
  img.setFastBlur(1, 1);
  EXPECT_EQ(allPixels(img), (std::vector<Px>{{85, 85, 85, 85}, {170, 170, 170, 170}, {0, 0, 0, 0}}));
  // Then a backward pass from the last pixel: arms (x, y - 1 ... y) and (x - 1 ... x, y).
  img = makeBuffer(3, 1, px);
  img.setFastBlur(1, 2);
  EXPECT_EQ(allPixels(img), (std::vector<Px>{{85, 85, 85, 85}, {141, 141, 141, 141}, {56, 56, 56, 56}}));
}

TEST(RawImageColor, FastBlurCrossOnAColumn) {
  // The vertical arm: a 1 x 3 column blurs like the 3 x 1 row.
  RawImage img = makeBuffer(1, 3, {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}});
  img.setFastBlur(1, 2);
  EXPECT_EQ(allPixels(img), (std::vector<Px>{{85, 85, 85, 85}, {141, 141, 141, 141}, {56, 56, 56, 56}}));
}

TEST(RawImageColor, WhiteHairs) {
  RawImage img = filledBuffer(3, 1, {255, 100, 50, 30});
  img.setMask(maskImage(3, 1, {0, 255, 255}));
  img.applyWhiteHairsEffectWithLuminosity(20, 9.0f, 1.0f, 7);
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 100, 50, 30}));  // mask 0
  EXPECT_EQ(pixelAt(img, 1, 0), (Px{255, 80, 80, 80}));   // q 120, 70, 50; mean 80; fully greyed

  RawImage same = makeBuffer(2, 1, {{255, 100, 50, 30}, {200, 100, 50, 30}});
  same.setMask(maskImage(2, 1, {255, 255}));
  same.applyWhiteHairsEffectWithLuminosity(0, 1.0f, 0.0f, 0);
  EXPECT_EQ(pixelAt(same, 0, 0), (Px{255, 100, 50, 30}));
  // Alpha 200: straight 127, 63, 38 -> back 99, 49, 29 (the truncations).
  EXPECT_EQ(pixelAt(same, 1, 0), (Px{200, 99, 49, 29}));

  // Without a mask the weight is 0.
  RawImage unmasked = filledBuffer(1, 1, {255, 100, 50, 30});
  unmasked.applyWhiteHairsEffectWithLuminosity(50, 1.0f, 1.0f, 0);
  EXPECT_EQ(pixelAt(unmasked, 0, 0), (Px{255, 100, 50, 30}));
}

TEST(RawImageColor, WhiteHairsRollLiftedHighlightsOffBelowWhite) {
  // Greys 100, 200, 220, 240 and 250 lifted by 60: the first stays below the shoulder
  // and is lifted whole; the others would pass 255 and clip into one flat white, and
  // instead keep their order below 255.
  RawImage img = makeBuffer(5, 1, {{255, 100, 100, 100}, {255, 200, 200, 200}, {255, 220, 220, 220},
                                   {255, 240, 240, 240}, {255, 250, 250, 250}});
  img.setMask(maskImage(5, 1, {255, 255, 255, 255, 255}));
  img.applyWhiteHairsEffectWithLuminosity(60, 1.0f, 0.0f, 0);
  EXPECT_EQ(pixelAt(img, 0, 0), (Px{255, 160, 160, 160}));
  for (int x = 1; x < 5; ++x) {
    SCOPED_TRACE(x);
    EXPECT_LT(pixelAt(img, x, 0)[1], 255);
    EXPECT_GT(pixelAt(img, x, 0)[1], pixelAt(img, x - 1, 0)[1]);
  }
  // Nothing lifted is never darkened by the roll-off.
  RawImage light = filledBuffer(1, 1, {255, 250, 240, 230});
  light.setMask(maskImage(1, 1, {255}));
  light.applyWhiteHairsEffectWithLuminosity(0, 1.0f, 0.0f, 0);
  EXPECT_EQ(pixelAt(light, 0, 0), (Px{255, 250, 240, 230}));
}

TEST(RawImageColor, ContrastAndWhiteHairsReadTheirValuePerPixel) {
  // Two pixels of grey 100 under a full mask; per pixel, the first is pushed from 60 and
  // lightened by 10, the second pushed from 140 and lightened by 50.
  const auto pair = [] {
    RawImage img = filledBuffer(2, 1, {255, 100, 100, 100});
    img.setMask(maskImage(2, 1, {255, 255}));
    return img;
  };
  RawImage pushed = pair();
  pushed.setContrast(0.5f, std::vector<uint8_t>{60, 140});
  EXPECT_EQ(pixelAt(pushed, 0, 0), (Px{255, 120, 120, 120}));
  EXPECT_EQ(pixelAt(pushed, 1, 0), (Px{255, 80, 80, 80}));
  RawImage lifted = pair();
  lifted.applyWhiteHairsEffect(std::vector<uint8_t>{10, 50}, 0.0f);
  EXPECT_EQ(pixelAt(lifted, 0, 0), (Px{255, 110, 110, 110}));
  EXPECT_EQ(pixelAt(lifted, 1, 0), (Px{255, 150, 150, 150}));
  // One value for all is the single-value operation; a plane of another size changes nothing.
  RawImage one = pair(), all = pair();
  one.setContrast(0.5f, 60);
  all.setContrast(0.5f, std::vector<uint8_t>{60, 60});
  EXPECT_EQ(allPixels(one), allPixels(all));
  RawImage wrong = pair();
  wrong.setContrast(0.5f, std::vector<uint8_t>{60});
  wrong.applyWhiteHairsEffect(std::vector<uint8_t>{10, 10, 10}, 0.0f);
  EXPECT_EQ(allPixels(wrong), allPixels(pair()));
}

TEST(RawImageColor, AutoContrastStretchesTheRectangleRange) {
  // Columns 0 ... 100 hold greys 50 ... 150 (20 rows each); columns 101, 102 hold 0 and 255
  // outside the measured rectangle.
  const int w = 103, h = 20;
  std::vector<Px> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = x <= 100 ? 50 + x : (x == 101 ? 0 : 255);
      px.push_back({255, v, v, v});
    }
  RawImage img = makeBuffer(w, h, px);
  img.autoContrastWithSrcRect(RectF(0, 0, 101, h));
  EXPECT_EQ(pixelAt(img, 0, 5)[1], 0);     // 50
  EXPECT_EQ(pixelAt(img, 50, 5)[1], 127);  // 100 -> 127.5
  EXPECT_EQ(pixelAt(img, 100, 5)[1], 255);  // 150
  EXPECT_EQ(pixelAt(img, 101, 5)[1], 0);   // clamped
  EXPECT_EQ(pixelAt(img, 102, 5)[1], 255);
  EXPECT_EQ(pixelAt(img, 100, 5)[0], 255);  // alpha untouched
}

TEST(RawImageColor, AutoContrastEdgeCases) {
  struct Case {
    const char* name;
    RectF rect;
    std::vector<int> probes, expected;  // stored greys at pixels 0, 1, 2 after the stretch
  } cases[] = {
      // 40 x 40 buffer: threshold 1; a 1 x 1 rectangle has no bin over it: low 256, high -1.
      {"no bin over the threshold", RectF(0, 0, 1, 1), {0, 255, 128}, {254, 0, 127}},
      // Rectangle of one brightness (100): values above it become 255, the others 0.
      {"single bin", RectF(3, 0, 37, 40), {99, 100, 101}, {0, 0, 255}},
      {"empty rectangle", RectF(50, 50, 4, 4), {99, 100, 101}, {99, 100, 101}},
  };
  for (const Case& c : cases) {
    RawImage img = filledBuffer(40, 40, {255, 100, 100, 100});
    for (int i = 0; i < 3; ++i) {
      uint8_t* p = img.m_imageData() + 4 * i;
      p[1] = p[2] = p[3] = static_cast<uint8_t>(c.probes[i]);
    }
    img.autoContrastWithSrcRect(c.rect);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixelAt(img, i, 0)[1], c.expected[i]) << c.name << " " << i;
  }
}
