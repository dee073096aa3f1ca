// The PNG decoder gives the pixels Qt's reader gives for every kind of PNG and every
// part and size the photo road asks (the same libpng underneath), within a level or
// two where it averages blocks of a much larger part as its rows arrive; it fails
// where Qt's reader fails, and a stop ends the decode between its rows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

#include <png.h>

#include "platform/PngDecoder.h"
#include "platform/TestPictures.h"

namespace {

QImage qtDecode(const QByteArray& png, const QRect& part, const QSize& size) {
  return qtReaderDecode(png, "png", part, size);
}

struct Difference {
  double largest = -1;  // in levels of 8 bits; -1 when the sizes differ
  double mean = -1;
};

// How far two pictures lie apart, channel by channel, colours weighed by their
// alpha (premultiplied), as they are averaged and drawn. Qt 6.4's own conversions
// into and out of premultiplied RGBA64 are wrong, so the weighing is done here.
Difference differenceOf(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return {};
  const auto straight = [](QImage i) {
    if (i.format() == QImage::Format_ARGB32_Premultiplied) i = i.convertToFormat(QImage::Format_ARGB32);
    return i.convertToFormat(QImage::Format_RGBA64);
  };
  const QImage x = straight(a), y = straight(b);
  Difference d{0, 0};
  for (int r = 0; r < x.height(); ++r) {
    const auto* p = reinterpret_cast<const quint16*>(x.constScanLine(r));
    const auto* q = reinterpret_cast<const quint16*>(y.constScanLine(r));
    for (int i = 0; i < 4 * x.width(); ++i) {
      const double pa = i % 4 == 3 ? p[i] : p[i] * (p[i - i % 4 + 3] / 65535.0);
      const double qa = i % 4 == 3 ? q[i] : q[i] * (q[i - i % 4 + 3] / 65535.0);
      const double v = std::abs(pa - qa) / 257.0;
      d.largest = std::max(d.largest, v);
      d.mean += v;
    }
  }
  d.mean /= 4.0 * x.width() * x.height();
  return d;
}

struct Kind {
  const char* what;
  int colourType;
  int depth;
  bool transparency = false;  // a tRNS chunk: a transparent grey or colour, or palette alphas
  bool interlaced = false;
  bool gammaAndDensity = false;  // gAMA and pHYs chunks
};

// `pattern` written by libpng as `kind` says.
QByteArray pngOf(const QImage& pattern, const Kind& kind) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
      },
      nullptr);
  const int w = pattern.width(), h = pattern.height();
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), kind.depth, kind.colourType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const int levels = (1 << kind.depth) - 1;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i <= levels; ++i) {
      palette.push_back(png_color{png_byte(i * 255 / levels), png_byte(255 - i * 255 / levels), png_byte((i * 97) % 256)});
      alphas.push_back(png_byte(i % 3 == 0 ? 255 : i * 37 % 256));
    }
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (kind.transparency) png_set_tRNS(png, info, alphas.data(), int(alphas.size()) / 2, nullptr);
  } else if (kind.transparency) {
    png_color_16 key{};
    key.gray = png_uint_16(levels / 3);
    key.red = key.green = key.blue = png_uint_16(levels / 2);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (kind.gammaAndDensity) {
    png_set_gAMA(png, info, 1 / 2.2);
    png_set_pHYs(png, info, 2835, 3937, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  if (kind.depth == 16) png_set_swap(png);
  const int channels = png_get_channels(png, info);
  std::vector<png_byte> row(size_t(w) * size_t(channels) * 2 + 8);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < w; ++x) {
        const QRgb p = pattern.pixel(x, y);
        // Each channel from 0 to 1, then stored at the depth asked.
        const double v[4] = {qGray(p) / 255.0, qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0};
        const double alpha = ((x * 7 + y * 3) % 256) / 255.0;
        std::vector<double> samples;
        switch (kind.colourType) {
          case PNG_COLOR_TYPE_GRAY: samples = {v[0]}; break;
          case PNG_COLOR_TYPE_GRAY_ALPHA: samples = {v[0], alpha}; break;
          case PNG_COLOR_TYPE_RGB: samples = {v[1], v[2], v[3]}; break;
          case PNG_COLOR_TYPE_RGB_ALPHA: samples = {v[1], v[2], v[3], alpha}; break;
          default: samples = {v[1]}; break;  // a palette index
        }
        for (size_t c = 0; c < samples.size(); ++c) {
          const int value = int(std::lround(samples[c] * levels));
          const size_t i = size_t(x) * samples.size() + c;
          if (kind.depth == 16) {
            row[2 * i] = png_byte(value & 0xff);
            row[2 * i + 1] = png_byte(value >> 8);
          } else if (kind.depth == 8) {
            row[i] = png_byte(value);
          } else {
            const size_t bit = i * size_t(kind.depth);
            row[bit / 8] |= png_byte(value << (8 - kind.depth - int(bit % 8)));
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A rectangle, stripes and a soft gradient: edges as sharp as a picture has, colours
// that change slowly.
QImage pattern(int w, int h) {
  QImage p = slowPattern(w, h);
  for (int y = h / 5; y < h / 3; ++y)
    for (int x = w / 7; x < w / 2; ++x) p.setPixel(x, y, (x / 3) % 2 ? qRgb(250, 240, 10) : qRgb(5, 20, 200));
  return p;
}

TEST(PngDecoderTest, GivesThePixelsQtsReaderGives) {
  const Kind kinds[] = {
      {"RGB", PNG_COLOR_TYPE_RGB, 8},
      {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, true},
      {"grey", PNG_COLOR_TYPE_GRAY, 8},
      {"grey with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey of 4 bits", PNG_COLOR_TYPE_GRAY, 4},
      {"black and white", PNG_COLOR_TYPE_GRAY, 1},
      {"black and white with a transparent grey", PNG_COLOR_TYPE_GRAY, 1, true},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8},
      {"palette with alphas", PNG_COLOR_TYPE_PALETTE, 8, true},
      {"palette of 2 bits", PNG_COLOR_TYPE_PALETTE, 2},
      {"palette of 1 bit", PNG_COLOR_TYPE_PALETTE, 1},
      {"RGB of 16 bits", PNG_COLOR_TYPE_RGB, 16},
      {"RGBA of 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"RGB of 16 bits with a transparent colour", PNG_COLOR_TYPE_RGB, 16, true},
      {"grey of 16 bits", PNG_COLOR_TYPE_GRAY, 16},
      {"grey of 16 bits with a transparent grey", PNG_COLOR_TYPE_GRAY, 16, true},
      {"grey and alpha of 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"RGB with a gamma and a density", PNG_COLOR_TYPE_RGB, 8, false, false, true},
      {"palette with a gamma and a density", PNG_COLOR_TYPE_PALETTE, 8, false, false, true},
  };
  struct Ask {
    const char* what;
    QRect part;
    QSize size;
  };
  // The picture is 402 x 306.
  const Ask asks[] = {
      {"whole", {}, {}},
      {"whole, shrunk by less than four", {}, QSize(151, 115)},
      {"whole, shrunk by more than four", {}, QSize(45, 35)},
      {"whole, enlarged", {}, QSize(500, 350)},
      {"a part at its own size", QRect(250, 200, 152, 106), {}},
      {"a part shrunk by less than two", QRect(48, 31, 201, 161), QSize(150, 125)},
      {"a part shrunk by less than four", QRect(48, 31, 201, 161), QSize(75, 60)},
      {"a part at the right and bottom edges, shrunk by two", QRect(200, 150, 202, 156), QSize(101, 78)},
      {"a part shrunk by more than four", QRect(48, 31, 301, 251), QSize(45, 35)},
  };
  const QImage picture = pattern(402, 306);
  for (const Kind& kind : kinds) {
    const QByteArray png = pngOf(picture, kind);
    ASSERT_FALSE(png.isEmpty());
    // Qt's reader lays the pixels of six bytes of a 16-bit RGB file with a transparent
    // colour into rows of eight, which scrambles the picture: the decoder gives it as
    // Qt gives the same file without that colour (which no pixel of the pattern has),
    // with an alpha channel.
    const bool scrambled = kind.depth == 16 && kind.colourType == PNG_COLOR_TYPE_RGB && kind.transparency;
    const QByteArray reference = scrambled ? pngOf(picture, {"RGB of 16 bits", PNG_COLOR_TYPE_RGB, 16}) : png;
    // What Qt's reader gives of the part at its own size.
    const auto qtPart = [&](const QRect& part) {
      const QImage whole = qtDecode(reference, part, {});
      return scrambled ? whole.convertToFormat(QImage::Format_RGBA64) : whole;
    };
    for (const Ask& ask : asks) {
      SCOPED_TRACE(std::string(kind.what) + ", " + ask.what);
      const PngDecoder::Result ours = PngDecoder::decode(png, ask.part, ask.size, {});
      ASSERT_FALSE(ours.bitmap.isNull()) << ours.error.toStdString();
      QImage qt = scrambled ? qtPart(ask.part) : qtDecode(png, ask.part, ask.size);
      ASSERT_FALSE(qt.isNull());
      if (scrambled && !ask.size.isEmpty()) qt = qt.scaled(ask.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      const QRect part = ask.part.isEmpty() ? picture.rect() : ask.part;
      const bool averaged = !ask.size.isEmpty() && ask.size.width() * 2 < part.width() && ask.size.height() * 2 < part.height();
      // Qt's reader averages the whole of an 8-bit colour picture itself; so does the
      // decoder, with the same arithmetic.
      const bool readerAverages = ask.part.isEmpty() && kind.depth == 8 && kind.colourType != PNG_COLOR_TYPE_GRAY &&
                                  kind.colourType != PNG_COLOR_TYPE_PALETTE;
      if (averaged && (qt.format() == QImage::Format_Indexed8 || qt.format() == QImage::Format_Mono)) {
        // Qt's shrink of a picture with a colour table puts the averaged colours back
        // into a table; the decoder keeps the averages.
        const QImage whole = qtPart(ask.part);
        EXPECT_EQ(ours.bitmap.format(), whole.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        qt = whole.convertToFormat(ours.bitmap.format()).scaled(ask.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      } else {
        EXPECT_EQ(ours.bitmap.format(), qt.format());
      }
      if (averaged && qt.format() == QImage::Format_RGBA64) {
        // Qt 6.4 premultiplies RGBA64 wrongly (colours past their alpha) before its
        // shrink: the part is shrunk from an 8-bit copy, premultiplied at 8 bits.
        qt = qtPart(ask.part)
                 .convertToFormat(QImage::Format_ARGB32)
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                 .scaled(ask.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      }
      EXPECT_EQ(ours.bitmap.size(), qt.size());
      // Averaged as rows arrive, without Qt's fixed-point steps: a level or two apart.
      const Difference d = differenceOf(ours.bitmap, qt);
      if (averaged && !readerAverages) {
        EXPECT_LE(d.largest, 2.0);
        EXPECT_LT(d.mean, 0.6);
      } else {
        EXPECT_EQ(d.largest, 0.0);
      }
      if (!averaged) {
        EXPECT_EQ(ours.bitmap.dotsPerMeterX(), qt.dotsPerMeterX());
        EXPECT_EQ(ours.bitmap.colorSpace(), qt.colorSpace());
      }
    }
  }
}

TEST(PngDecoderTest, DamagedFilesFailAsWithQtsReader) {
  const QByteArray png = pngOf(pattern(200, 150), {"RGB", PNG_COLOR_TYPE_RGB, 8});
  const qsizetype data = png.indexOf("IDAT") + 4;
  QByteArray badChecksum = png;
  badChecksum[data + 20] = char(badChecksum[data + 20] ^ 0x10);
  QByteArray noEndChecksum = png.chopped(4);
  struct Case {
    const char* what;
    QByteArray png;
    bool decodes;
  };
  const Case cases[] = {
      {"a wrong checksum on its picture data", badChecksum, false},
      {"cut short in its picture data", png.left(data + 200), false},
      {"only the signature and header", png.left(33), false},
      {"no checksum on its end chunk", noEndChecksum, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QSize size : {QSize(), QSize(50, 40)}) {
      const PngDecoder::Result ours = PngDecoder::decode(c.png, {}, size, {});
      const QImage qt = qtDecode(c.png, {}, size);
      EXPECT_EQ(!ours.bitmap.isNull(), c.decodes) << ours.error.toStdString();
      EXPECT_EQ(qt.isNull(), !c.decodes);
      EXPECT_FALSE(ours.stopped);
      if (c.decodes) EXPECT_EQ(differenceOf(ours.bitmap, qt).largest, 0.0);
      else EXPECT_FALSE(ours.error.isEmpty());
    }
  }
}

TEST(PngDecoderTest, AStopEndsTheDecodeBetweenItsRows) {
  const QImage picture = pattern(640, 480);
  struct Case {
    const char* what;
    Kind kind;
    QRect part;
    QSize size;
  };
  const Case cases[] = {
      {"whole", {"RGB", PNG_COLOR_TYPE_RGB, 8}, {}, {}},
      {"averaged as Qt's reader does", {"RGB", PNG_COLOR_TYPE_RGB, 8}, {}, QSize(64, 48)},
      {"a part averaged", {"RGB of 16 bits", PNG_COLOR_TYPE_RGB, 16}, QRect(10, 10, 600, 400), QSize(60, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray png = pngOf(picture, c.kind);
    int checks = 0;
    const PngDecoder::Result whole = PngDecoder::decode(png, c.part, c.size, [&checks] { return ++checks < 0; });
    ASSERT_FALSE(whole.bitmap.isNull()) << whole.error.toStdString();
    // Asked before every row and at every read of the file: stopped half-way through.
    const int stopAt = checks / 2;
    int asked = 0;
    const PngDecoder::Result stopped = PngDecoder::decode(png, c.part, c.size, [&asked, stopAt] { return ++asked >= stopAt; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.bitmap.isNull());
    EXPECT_TRUE(stopped.error.isEmpty());
    EXPECT_EQ(asked, stopAt);  // never asked again once it said stop
    EXPECT_GT(stopped.rowsGiven, 0);
    EXPECT_LT(stopped.rowsGiven, whole.rowsGiven * 3 / 4);
  }
}

}  // namespace
