#include "AgeingPictures.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "ShadingField.h"
#include "WrinkleField.h"

namespace {

using Crease = WrinkleField::Crease;
using SF = ShadingField;

// Warm brown of a crease in skin: multiplied onto skin it deepens the skin's own
// colour instead of greying it.
const QColor kCreaseShade(104, 70, 56);

// Where the effect draws each picture (scale in eye distances, anchor from the
// bottom-left corner) and on which face point; the "fat" placements are those of the
// fattened face.
const QPointF kBetweenEyes(0.0, 0.0);
const QPointF kLeftEye(-0.5, 0.0);
const QPointF kRightEye(0.5, 0.0);
const QPointF kMouth(0.0, 1.0);

// A soft elliptic darkening.
WrinkleField::Shade hollow(QPointF centre, double rx, double ry, double darkness) {
  return [=](double x, double y) {
    const double dx = (x - centre.x()) / rx, dy = (y - centre.y()) / ry;
    return darkness * std::exp(-0.5 * (dx * dx + dy * dy) * 4.0);
  };
}

// A crease is a soft fold, wider and shallower than the line that draws it: narrow
// dark lines read as pencil strokes, and short ones beside the mouth as stitches.
constexpr double kCreaseWidening = 1.5, kCreaseShallowing = 0.75;

Crease crease(std::vector<QPointF> points, double width, double depth, double shadow = 0.0,
              double shadowWidth = 0.0, int shadowSide = 0) {
  Crease c;
  c.points = std::move(points);
  c.width = width * kCreaseWidening;
  c.depth = depth * kCreaseShallowing;
  c.shadow = shadow;
  c.shadowWidth = shadowWidth;
  c.shadowSide = shadowSide;
  return c;
}

// Features of one side are written for the left side of the face (x < 0); `side`
// -1 keeps them there, +1 mirrors them onto the right side.
struct Side {
  double s;
  QPointF operator()(double x, double y) const { return QPointF(s < 0 ? x : -x, y); }
  // A shadow on the medial side of a downward crease of the left side stays medial.
  int medial(int leftSide) const { return s < 0 ? leftSide : -leftSide; }
};

// --- Eyes: the lower lid, the bag with the hollow below it, and the lower crow's
// feet.
void eyeFeatures(WrinkleField& f, Side m) {
  f.add(crease({m(-0.69, 0.08), m(-0.59, 0.125), m(-0.48, 0.14), m(-0.38, 0.12), m(-0.31, 0.09)}, 0.015, 0.26));
  f.add(crease({m(-0.74, 0.13), m(-0.64, 0.22), m(-0.52, 0.265), m(-0.41, 0.25), m(-0.32, 0.19)}, 0.026, 0.34, 0.24,
               0.07, m.medial(-1)));
  f.add(crease({m(-0.31, 0.12), m(-0.35, 0.21), m(-0.41, 0.29)}, 0.018, 0.24));
  f.add(crease({m(-0.77, 0.03), m(-0.84, 0.05), m(-0.91, 0.09)}, 0.011, 0.26, 0.12, 0.03, m.medial(-1)));
  f.add(crease({m(-0.76, 0.06), m(-0.81, 0.11), m(-0.87, 0.17)}, 0.011, 0.22, 0.10, 0.03, m.medial(-1)));
  f.add(crease({m(-0.74, 0.09), m(-0.77, 0.15), m(-0.80, 0.21)}, 0.010, 0.16));
  f.addShade(hollow(m(-0.50, 0.21), 0.28, 0.12, 0.16));
}

// --- Cheeks: the nasolabial fold with the cheek rolling onto it, the hollow under the
// cheekbone and the start of the jowl.
void cheekFeatures(WrinkleField& f, Side m) {
  // The fold is mostly the cheek's shadow falling onto it: a line alone would read as a
  // scratch, on the fattened face as stitches beside the mouth.
  f.add(crease({m(-0.22, 0.57), m(-0.29, 0.72), m(-0.37, 0.87), m(-0.43, 1.01), m(-0.46, 1.13)}, 0.035, 0.34, 0.26,
               0.09, m.medial(1)));
  f.addShade(hollow(m(-0.52, 1.18), 0.10, 0.22, 0.08));
  f.addShade(hollow(m(-0.60, 0.82), 0.18, 0.28, 0.09));
}

void mouthFeatures(WrinkleField& f) {
  // A few faint lines over the upper lip, uneven in length and depth.
  const double lip[][3] = {{-0.14, 0.80, 0.07}, {-0.06, 0.815, 0.05}, {0.07, 0.805, 0.06}, {0.15, 0.80, 0.07}};
  for (const auto& l : lip)
    f.add(crease({QPointF(l[0], l[1]), QPointF(l[0] * 1.05, l[1] + 0.04), QPointF(l[0] * 1.1, l[1] + 0.075)}, 0.008,
                 l[2]));
  // Marionette lines from the mouth corners down towards the jaw.
  for (double s : {-1.0, 1.0}) {
    f.add(crease({QPointF(0.33 * s, 1.11), QPointF(0.345 * s, 1.21), QPointF(0.355 * s, 1.30), QPointF(0.36 * s, 1.39)},
                 0.016, 0.22, 0.20, 0.06, s < 0 ? 1 : -1));
    f.addShade(hollow(QPointF(0.31 * s, 1.04), 0.07, 0.06, 0.07));
  }
  // The crease between the lower lip and the chin.
  f.add(crease({QPointF(-0.15, 1.25), QPointF(-0.05, 1.285), QPointF(0.06, 1.28), QPointF(0.15, 1.245)}, 0.022, 0.26));
}

void foreheadFeatures(WrinkleField& f) {
  // Furrows across the forehead, following the brows, some broken in two.
  struct Line {
    double y, from, to, depth;
  };
  const Line lines[] = {{-0.47, -0.50, -0.06, 0.42}, {-0.46, 0.03, 0.48, 0.40}, {-0.60, -0.56, 0.54, 0.46},
                        {-0.74, -0.48, 0.12, 0.38},  {-0.73, 0.16, 0.44, 0.34}, {-0.87, -0.34, 0.36, 0.28}};
  std::mt19937 random(2405);
  std::uniform_real_distribution<double> wave(-0.010, 0.010);
  for (const Line& l : lines) {
    std::vector<QPointF> points;
    for (int i = 0; i <= 6; ++i) {
      const double x = l.from + (l.to - l.from) * i / 6.0;
      points.emplace_back(x, l.y + 0.07 * x * x + wave(random));
    }
    f.add(crease(points, 0.015, l.depth, 0.16, 0.04, -1));
  }
}

void browFurrowFeatures(WrinkleField& f) {
  f.add(crease({QPointF(-0.032, -0.15), QPointF(-0.040, -0.22), QPointF(-0.052, -0.29), QPointF(-0.068, -0.34)}, 0.013,
               0.22, 0.12, 0.03, 1));
  f.add(crease({QPointF(0.028, -0.16), QPointF(0.036, -0.23), QPointF(0.050, -0.30)}, 0.012, 0.18, 0.12, 0.03, -1));
}

// --- The whole face: the upper crow's feet, fine lines over the cheeks, the temples
// and cheeks falling in, jowls and the neck. `width` widens the lower face for the
// fattened one.
void textureFeatures(WrinkleField& f, double width) {
  for (double s : {-1.0, 1.0}) {
    const Side m{s};
    f.add(crease({m(-0.77, -0.01), m(-0.84, -0.045), m(-0.91, -0.09)}, 0.011, 0.24, 0.10, 0.03, m.medial(1)));
    f.add(crease({m(-0.78, 0.005), m(-0.86, -0.005), m(-0.93, -0.02)}, 0.011, 0.22, 0.10, 0.03, m.medial(1)));
    f.addShade(hollow(m(-0.86, -0.40), 0.18, 0.32, 0.06));
    f.addShade(hollow(m(-0.70 * width, 0.62), 0.20, 0.30, 0.05));
    // Jowls hanging over the jaw line, and the fold between them and the chin.
    f.addShade(hollow(m(-0.55 * width, 1.40), 0.28 * width, 0.26, 0.07));
    f.addShade(hollow(m(-0.36 * width, 1.52), 0.08, 0.20, 0.06));
  }
  // Neck bands below the chin.
  f.add(crease({QPointF(-0.34 * width, 1.72), QPointF(0.0, 1.765), QPointF(0.32 * width, 1.715)}, 0.018, 0.22));
  f.addShade(hollow(QPointF(0.0, 1.75), 0.45 * width, 0.10, 0.05));
}

QImage wrinkles(int w, int h, const WrinkleField::Placement& where, unsigned seed,
                const std::function<void(WrinkleField&)>& features) {
  WrinkleField field;
  features(field);
  return field.render(w, h, where, kCreaseShade, seed);
}

// The dome over the head in the working photo's frame (x across 0 ... 1, y down
// 0 ... 1: the eyes lie about 0.37 down, the mouth 0.55, the chin 0.67): the head's
// top and sides with the hair's volume, down to the jaw at the sides. Its outline is
// soft and faintly puffy, and it fades over a wide band so that whitening reaching
// past the hair into the background leaves no edge. Returns the coverage 0 ... 1.
double cloudCoverage(double x, double y) {
  const double cx = 0.5, cy = 0.37;
  const double dx = (x - cx) / 0.52;
  const double dy = y < cy ? (y - cy) / 0.44 : (y - cy) / (0.17 + 0.12 * std::abs(x - cx) / 0.5);
  const double angle = std::atan2(dy, dx);
  const double puffs = 0.02 * std::sin(9.0 * angle + 0.7) + 0.012 * std::sin(15.0 * angle + 2.1);
  const double r = std::hypot(dx, dy) - puffs;
  return 1.0 - SF::smoothstep(0.6, 1.0, r);
}

QImage cloud() {
  constexpr int kWidth = 320, kHeight = 480;
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (int row = 0; row < kHeight; ++row) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    // Upside down: the picture's top row is the photo's bottom.
    const double y = 1.0 - (row + 0.5) / kHeight;
    for (int px = 0; px < kWidth; ++px) {
      const int grey = static_cast<int>(std::lround(255.0 * (1.0 - cloudCoverage((px + 0.5) / kWidth, y))));
      line[px] = qRgb(grey, grey, grey);
    }
  }
  return image;
}

}  // namespace

namespace AgeingPictures {

std::map<QString, std::function<QImage()>> all() {
  using P = WrinkleField::Placement;
  return {
      {"cloud.png", cloud},
      {"texture_1_dark.png",
       [] { return wrinkles(512, 717, P{2.5, 0.5, 0.52, kBetweenEyes}, 1241, [](WrinkleField& f) { textureFeatures(f, 1.0); }); }},
      {"texture_fat.png",
       [] { return wrinkles(512, 717, P{2.5, 0.5, 0.52, kBetweenEyes}, 1242, [](WrinkleField& f) { textureFeatures(f, 1.18); }); }},
      {"left_eye_1_dark.png",
       [] { return wrinkles(256, 154, P{0.93, 0.57, 0.95, kLeftEye}, 1243, [](WrinkleField& f) { eyeFeatures(f, Side{-1}); }); }},
      {"right_eye_1_dark.png",
       [] { return wrinkles(256, 154, P{0.93, 0.42, 0.91, kRightEye}, 1244, [](WrinkleField& f) { eyeFeatures(f, Side{1}); }); }},
      {"forehead_1_dark.png",
       [] { return wrinkles(512, 230, P{1.85, 0.52, -0.32, kBetweenEyes}, 1245, foreheadFeatures); }},
      {"brow_furrow_1_dark.png",
       [] { return wrinkles(96, 115, P{0.28, 0.55, -0.35, kBetweenEyes}, 1246, browFurrowFeatures); }},
      {"left_cheek_1_dark.png",
       [] { return wrinkles(256, 410, P{0.68, 1.21, 0.31, kMouth}, 1247, [](WrinkleField& f) { cheekFeatures(f, Side{-1}); }); }},
      {"right_cheek_1_dark.png",
       [] { return wrinkles(256, 410, P{0.66, -0.23, 0.28, kMouth}, 1248, [](WrinkleField& f) { cheekFeatures(f, Side{1}); }); }},
      {"mouth_1_dark.png", [] { return wrinkles(384, 307, P{1.35, 0.51, 0.43, kMouth}, 1249, mouthFeatures); }},
  };
}

}  // namespace AgeingPictures
