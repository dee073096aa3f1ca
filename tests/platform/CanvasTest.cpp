// Canvas: frames, picture orientation, masks, blend modes, save/restore and winding,
// checked on pictures of a few pixels so that effects drawn on it cannot come out
// upside down, mirrored or with inverted masks.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include "platform/Canvas.h"
#include "platform/TestPictures.h"

namespace {

const QRgb kRed = qRgba(255, 0, 0, 255);
const QRgb kGreen = qRgba(0, 255, 0, 255);
const QRgb kBlue = qRgba(0, 0, 255, 255);
const QRgb kWhite = qRgba(255, 255, 255, 255);
const QRgb kClear = qRgba(0, 0, 0, 0);

// A picture from rows of pixels, row 0 at the top.
QImage picture(const std::vector<std::vector<QRgb>>& rows) {
  QImage img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rows[y][x]);
  return img;
}

QImage grey(const std::vector<std::vector<int>>& rows) {
  std::vector<std::vector<QRgb>> px;
  for (const auto& r : rows) {
    px.emplace_back();
    for (int g : r) px.back().push_back(qRgba(g, g, g, 255));
  }
  return picture(px);
}

std::vector<std::vector<QRgb>> rowsOf(const QImage& img) {
  std::vector<std::vector<QRgb>> rows(img.height());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) rows[y].push_back(img.pixel(x, y));
  return rows;
}

void expectNear(QRgb actual, QRgb expected, int tolerance, const char* what) {
  EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << what;
  EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << what;
  EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << what;
  EXPECT_NEAR(qAlpha(actual), qAlpha(expected), tolerance) << what;
}

// Corners: red top left, green top right, blue bottom left, white bottom right.
const std::vector<std::vector<QRgb>> kCorners = {{kRed, kGreen}, {kBlue, kWhite}};
const std::vector<std::vector<QRgb>> kCornersUpsideDown = {{kBlue, kWhite}, {kRed, kGreen}};

}  // namespace

TEST(CanvasTest, FrameOrigin) {
  Canvas up(2, 2, Canvas::Frame::YUp);
  up.setFillColor(Qt::red);
  up.fillRect(RectF(0, 0, 1, 1));
  EXPECT_EQ(rowsOf(up.image()), (std::vector<std::vector<QRgb>>{{kClear, kClear}, {kRed, kClear}}));

  Canvas down(2, 2, Canvas::Frame::YDown);
  down.setFillColor(Qt::red);
  down.fillRect(RectF(0, 0, 1, 1));
  EXPECT_EQ(rowsOf(down.image()), (std::vector<std::vector<QRgb>>{{kRed, kClear}, {kClear, kClear}}));
}

TEST(CanvasTest, PictureOrientation) {
  struct Case {
    const char* name;
    Canvas::Frame frame;
    bool flippedDraw;
    std::vector<std::vector<QRgb>> expected;
  } cases[] = {
      {"drawImage in a y-up frame is upright", Canvas::Frame::YUp, false, kCorners},
      {"drawImage in a y-down frame is upside down", Canvas::Frame::YDown, false, kCornersUpsideDown},
      {"flipped-frame draw in a y-down frame is upright", Canvas::Frame::YDown, true, kCorners},
      {"flipped-frame draw in a y-up frame is upside down", Canvas::Frame::YUp, true, kCornersUpsideDown},
  };
  for (const Case& c : cases) {
    Canvas canvas(2, 2, c.frame);
    if (c.flippedDraw) {
      canvas.drawImageInFlippedFrame(picture(kCorners), RectF(0, 0, 2, 2));
    } else {
      canvas.drawImage(picture(kCorners), RectF(0, 0, 2, 2));
    }
    EXPECT_EQ(rowsOf(canvas.image()), c.expected) << c.name;
  }
}

TEST(CanvasTest, YDownCanvasTurnedToYUpDrawsUpright) {
  // Rotate by pi, translate by (0, -h), scale by (-1, 1): the usual turn of an image context.
  Canvas canvas(2, 2, Canvas::Frame::YDown);
  canvas.rotate(static_cast<float>(M_PI));
  canvas.translate(0, -2);
  canvas.scale(-1, 1);
  canvas.drawImage(picture(kCorners), RectF(0, 0, 2, 2), false);
  const auto rows = rowsOf(canvas.image());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) expectNear(rows[y][x], kCorners[y][x], 2, "turned canvas");
}

TEST(CanvasTest, TransformsApplyToUserSpace) {
  // y-up 4 x 4: translate to (2, 2), turn a quarter turn: the rectangle (0, 0, 2, 1) covers
  // x 1 ... 2, y 2 ... 4, i.e. column 1 of the top two rows.
  Canvas canvas(4, 4, Canvas::Frame::YUp);
  canvas.setFillColor(Qt::red);
  canvas.translate(2, 2);
  canvas.rotate(static_cast<float>(M_PI / 2));
  canvas.fillRect(RectF(0, 0, 2, 1));
  const QImage img = canvas.image();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(qAlpha(img.pixel(x, y)), x == 1 && y < 2 ? 255 : 0, 1) << x << "," << y;
}

TEST(CanvasTest, MaskPolarityAndPlacement) {
  struct Case {
    const char* name;
    bool imageMask;
    QImage mask;
    std::vector<std::vector<int>> expectedAlpha;  // 1 x 2 canvas as rows x columns
  } cases[] = {
      {"grey mask: white shows, black hides", false, grey({{0, 255}}), {{0, 255}}},
      {"grey mask: grey shows partly", false, grey({{128, 64}}), {{128, 64}}},
      {"image mask: black shows, white hides", true, grey({{0, 255}}), {{255, 0}}},
  };
  for (const Case& c : cases) {
    Canvas canvas(2, 1, Canvas::Frame::YUp);
    canvas.setFillColor(Qt::red);
    if (c.imageMask) {
      canvas.clipToImageMask(c.mask, RectF(0, 0, 2, 1));
    } else {
      canvas.clipToMask(c.mask, RectF(0, 0, 2, 1), false);
    }
    canvas.fillRect(RectF(0, 0, 2, 1));
    const QImage img = canvas.image();
    for (int x = 0; x < 2; ++x) EXPECT_NEAR(qAlpha(img.pixel(x, 0)), c.expectedAlpha[0][x], 1) << c.name << " " << x;
  }

  // A mask's top row lands at the top in a y-up frame, like a picture.
  Canvas canvas(1, 2, Canvas::Frame::YUp);
  canvas.setFillColor(Qt::red);
  canvas.clipToMask(grey({{255}, {0}}), RectF(0, 0, 1, 2), false);
  canvas.fillRect(RectF(0, 0, 1, 2));
  EXPECT_EQ(canvas.image().pixel(0, 0), kRed);
  EXPECT_EQ(canvas.image().pixel(0, 1), kClear);
}

TEST(CanvasTest, MaskClipsOutsideItsRectangleUntilRestore) {
  Canvas canvas(2, 1, Canvas::Frame::YUp);
  canvas.setFillColor(Qt::red);
  canvas.save();
  canvas.clipToMask(grey({{255}}), RectF(0, 0, 1, 1));
  canvas.fillRect(RectF(0, 0, 2, 1));
  EXPECT_EQ(rowsOf(canvas.image()), (std::vector<std::vector<QRgb>>{{kRed, kClear}}));
  canvas.restore();
  canvas.setFillColor(Qt::blue);
  canvas.fillRect(RectF(0, 0, 2, 1));
  EXPECT_EQ(rowsOf(canvas.image()), (std::vector<std::vector<QRgb>>{{kBlue, kBlue}}));
}

TEST(CanvasTest, NestedMasksIntersect) {
  Canvas canvas(3, 1, Canvas::Frame::YUp);
  canvas.setFillColor(Qt::red);
  canvas.clipToMask(grey({{255, 255, 0}}), RectF(0, 0, 3, 1), false);
  canvas.clipToImageMask(grey({{255, 0, 0}}), RectF(0, 0, 3, 1));
  canvas.fillRect(RectF(0, 0, 3, 1));
  EXPECT_EQ(rowsOf(canvas.image()), (std::vector<std::vector<QRgb>>{{kClear, kRed, kClear}}));
}

TEST(CanvasTest, BlendModes) {
  const QRgb backdrop = qRgba(200, 100, 50, 255);
  const QColor source(100, 200, 250);
  struct Case {
    const char* name;
    Canvas::BlendMode mode;
    float alpha;
    QColor color;
    QRgb expected;
  } cases[] = {
      {"normal", Canvas::BlendMode::Normal, 1.0f, source, qRgba(100, 200, 250, 255)},
      {"normal at alpha 0.5", Canvas::BlendMode::Normal, 0.5f, source, qRgba(150, 150, 150, 255)},
      {"multiply", Canvas::BlendMode::Multiply, 1.0f, source, qRgba(78, 78, 49, 255)},
      {"multiply at alpha 0.5", Canvas::BlendMode::Multiply, 0.5f, source, qRgba(139, 89, 50, 255)},
      {"screen", Canvas::BlendMode::Screen, 1.0f, source, qRgba(222, 222, 251, 255)},
      // Backdrop 200: sqrt branch for the light sources, (1 - 2 cs) darkening for the dark.
      {"soft light", Canvas::BlendMode::SoftLight, 1.0f, QColor(0, 255, 128), qRgba(157, 160, 50, 255)},
      {"copy", Canvas::BlendMode::Copy, 1.0f, QColor(0, 0, 0, 0), kClear},
  };
  for (const Case& c : cases) {
    Canvas canvas(1, 1);
    canvas.setFillColor(QColor::fromRgba(backdrop));
    canvas.fillRect(RectF(0, 0, 1, 1));
    canvas.setBlendMode(c.mode);
    canvas.setAlpha(c.alpha);
    canvas.setFillColor(c.color);
    canvas.fillRect(RectF(0, 0, 1, 1));
    expectNear(canvas.image().pixel(0, 0), c.expected, 1, c.name);
  }
}

TEST(CanvasTest, BlendUnderAMaskMixesWithTheBackdrop) {
  Canvas canvas(2, 1);
  canvas.setFillColor(QColor(200, 100, 50));
  canvas.fillRect(RectF(0, 0, 2, 1));
  canvas.clipToMask(grey({{255, 128}}), RectF(0, 0, 2, 1), false);
  canvas.setBlendMode(Canvas::BlendMode::Multiply);
  canvas.setFillColor(QColor(100, 200, 250));
  canvas.fillRect(RectF(0, 0, 2, 1));
  expectNear(canvas.image().pixel(0, 0), qRgba(78, 78, 49, 255), 1, "full coverage");
  expectNear(canvas.image().pixel(1, 0), qRgba(139, 89, 50, 255), 1, "half coverage");
}

TEST(CanvasTest, SaveAndRestoreKeepTheDrawingState) {
  Canvas canvas(2, 1);
  canvas.save();
  canvas.translate(1, 0);
  canvas.setAlpha(0.5f);
  canvas.setBlendMode(Canvas::BlendMode::Multiply);
  canvas.clipToRect(RectF(0, 0, 1, 1));
  canvas.restore();
  canvas.restore();  // unmatched: ignored
  EXPECT_EQ(canvas.alpha(), 1.0f);
  EXPECT_EQ(canvas.blendMode(), Canvas::BlendMode::Normal);
  canvas.setFillColor(Qt::red);
  canvas.fillRect(RectF(0, 0, 1, 1));
  EXPECT_EQ(rowsOf(canvas.image()), (std::vector<std::vector<QRgb>>{{kRed, kClear}}));
}

TEST(CanvasTest, PathsFillWithTheNonZeroWindingRule) {
  // Two nested squares drawn the same way round: non-zero fills the inner one too.
  QPainterPath path;
  path.addRect(0, 0, 4, 4);
  path.addRect(1, 1, 2, 2);
  path.setFillRule(Qt::OddEvenFill);
  Canvas canvas(4, 4);
  canvas.setFillColor(Qt::red);
  canvas.fillPath(path);
  const QImage img = canvas.image();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.pixel(x, y), kRed) << x << "," << y;
}

TEST(CanvasTest, DegenerateInputDrawsNothing) {
  const float nan = std::nanf("");
  Canvas canvas(2, 2);
  canvas.setFillColor(Qt::red);
  canvas.fillRect(RectF(nan, 0, 1, 1));
  canvas.drawImage(QImage(), RectF(0, 0, 2, 2));
  canvas.drawImage(picture(kCorners), RectF(0, 0, std::numeric_limits<float>::infinity(), 2));
  EXPECT_EQ(rowsOf(canvas.image()), (std::vector<std::vector<QRgb>>{{kClear, kClear}, {kClear, kClear}}));
  Canvas none(0, 5);
  EXPECT_TRUE(none.isNull());
  none.fillRect(RectF(0, 0, 1, 1));
  none.clipToMask(grey({{255}}), RectF(0, 0, 1, 1));
}

namespace {

// A picture of a few colours with no flat area, so a shifted copy shows.
QImage gradientPicture(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgba(40 + 200 * x / w, 30 + 180 * y / h, 120, 255));
  return img;
}

struct Placement {
  const char* name;
  float tx, ty, angle;
  RectF rect;
};

// Where overlays land: inside, at an angle, across the edges of the canvas.
const Placement kPlacements[] = {
    {"inside", 0, 0, 0, RectF(17, 9, 12, 7)},
    {"turned about an anchor", 30, 20, 0.6f, RectF(-6, -8, 12, 8)},
    {"scaled to a fraction of a pixel", 0, 0, 0, RectF(3.4f, 25.7f, 20.3f, 9.6f)},
    {"across the bottom-left corner", 0, 0, 0, RectF(-5, -4, 12, 10)},
    {"across the top-right corner", 0, 0, 0, RectF(40, 30, 12, 10)},
    {"entirely outside", 0, 0, 0, RectF(80, 80, 10, 10)},
};

void place(Canvas& canvas, const Placement& p) {
  canvas.translate(p.tx, p.ty);
  canvas.rotate(p.angle);
}

}  // namespace

// Multiply over white and screen over black give the source itself, so a blended
// draw must match the plain draw pixel for pixel (to within a level): a layer put
// at the wrong place, cut short or left out shows up as a difference.
TEST(CanvasTest, BlendedDrawsLandWhereThePlainDrawDoes) {
  const QImage art = gradientPicture(9, 6);
  struct Mode {
    Canvas::BlendMode mode;
    QColor backdrop;
  } modes[] = {{Canvas::BlendMode::Multiply, Qt::white}, {Canvas::BlendMode::Screen, Qt::black}};
  for (const Mode& m : modes) {
    for (const Placement& p : kPlacements) {
      Canvas plain(48, 36), blended(48, 36);
      for (Canvas* c : {&plain, &blended}) {
        c->setFillColor(m.backdrop);
        c->fillRect(RectF(0, 0, 48, 36));
        place(*c, p);
      }
      plain.drawImage(art, p.rect);
      blended.setBlendMode(m.mode);
      blended.drawImage(art, p.rect);
      EXPECT_LE(maxDifference(blended.image(), plain.image()), 1) << p.name;
    }
  }
}

// A full-coverage mask over part of the canvas: inside it the masked draw equals the
// unmasked one, outside it the backdrop stays.
TEST(CanvasTest, MaskedDrawsLandWhereThePlainDrawDoes) {
  const QImage art = gradientPicture(9, 6);
  const RectF maskRect(10, 6, 24, 20);
  for (const Placement& p : kPlacements) {
    Canvas plain(48, 36), masked(48, 36);
    for (Canvas* c : {&plain, &masked}) {
      c->setFillColor(QColor(90, 60, 30));
      c->fillRect(RectF(0, 0, 48, 36));
    }
    const QImage backdrop = plain.image();
    masked.clipToMask(grey({{255}}), maskRect, false);
    for (Canvas* c : {&plain, &masked}) place(*c, p);
    plain.drawImage(art, p.rect);
    masked.drawImage(art, p.rect);
    const QImage expectedInside = plain.image();
    const QImage got = masked.image();
    QImage expected = backdrop;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 48; ++x) {
        // Device row y covers y-up 35 - y ... 36 - y.
        const bool inside = x >= 10 && x < 34 && 35 - y >= 6 && 35 - y < 26;
        if (inside) expected.setPixel(x, y, expectedInside.pixel(x, y));
      }
    EXPECT_LE(maxDifference(got, expected), 1) << p.name;
  }
}
