#include "GlamourPictures.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "ShadingField.h"

namespace {

using SF = ShadingField;

constexpr int kWidth = 454;
constexpr int kHeight = 600;
constexpr double kCx = 227.5;   // the face's middle
constexpr double kEyeY = 212;   // the eye line
constexpr double kU = 85.5;     // the eye distance
constexpr double kJawY = 323;   // where the jaw turns towards the chin
constexpr double kBrowY = 182;  // the brows
constexpr QPointF kPartFront(197, 97);
constexpr QPointF kPartBack(202, 30);

// Half the face's width at height y, fattened or not: a domed forehead, the temples
// and cheekbones, then the jaw narrowing to the chin. Fattening puffs the cheeks and
// pushes the jaw out as the fattening warp does.
double faceHalfWidth(double y, bool fat) {
  const double r = (y - kEyeY) / kU;
  double w;
  if (r < -0.6) {
    const double q = (r + 0.6) / 1.0;
    w = 1.06 * std::sqrt(std::max(0.0, 1.0 - q * q));
  } else if (r < 0.35) {
    w = 1.06 + 0.06 * SF::smoothstep(-0.6, 0.35, r);
  } else {
    const double q = std::min(1.0, (r - 0.35) / 1.4);
    w = 1.12 - 0.82 * std::pow(q, 1.6);
  }
  if (fat) w += 0.12 * SF::window(r, 0.15, 0.8, 0.35) + 0.28 * SF::gaussian(r - 1.15, 0.32);
  return w * kU;
}

// How far from the middle the hair's inner edge lies at height y: a little over the
// face's edge down to the jaw, then the curtains hang down beside the neck and spread
// over the shoulders.
double hairInnerHalfWidth(double y, bool fat) {
  if (y <= kJawY) return faceHalfWidth(y, fat) - 6.0;
  const double atJaw = faceHalfWidth(kJawY, fat) - 6.0;
  return atJaw - 8.0 * SF::smoothstep(kJawY, 420, y) + 0.18 * std::max(0.0, y - 430);
}

// Full at the crown and the temples, so that the user's own hair, however much of it,
// stays under this one there.
double hairOuterHalfWidth(double y) {
  return 158.0 + 8.0 * SF::smoothstep(200, 300, y) + 12.0 * SF::smoothstep(380, 520, y);
}

// A curve as points, walked by arc length.
class Curve {
 public:
  void add(QPointF p) {
    if (!points_.empty()) length_ += std::hypot(p.x() - points_.back().x(), p.y() - points_.back().y());
    points_.push_back(p);
    at_.push_back(length_);
  }
  // The point a fraction s (0 ... 1) of the way along.
  QPointF at(double s) const {
    const double target = std::clamp(s, 0.0, 1.0) * length_;
    const auto it = std::lower_bound(at_.begin(), at_.end(), target);
    const size_t i = std::clamp<size_t>(it - at_.begin(), 1, points_.size() - 1);
    const double span = at_[i] - at_[i - 1];
    const double f = span > 0 ? (target - at_[i - 1]) / span : 0.0;
    return points_[i - 1] + (points_[i] - points_[i - 1]) * f;
  }

 private:
  std::vector<QPointF> points_;
  std::vector<double> at_;
  double length_ = 0;
};

constexpr double kHairBottom = 575;
constexpr double kCrownY = 200;  // the middle of the crown's dome

// The two edges of one side's sheet of hair: the inner one along the face (for the
// right side first across the forehead as the fringe), the outer one over the crown
// and down the outside. side is -1 for the picture's left, +1 for its right.
struct Sheet {
  Curve inner, outer;
  int side;
};

Sheet sheet(int side, bool fat) {
  Sheet s;
  s.side = side;
  s.inner.add(kPartFront);
  if (side < 0) {
    // Along the hairline to the forehead's corner, then down the face's edge.
    for (double y = 99; y <= kHairBottom; y += 3) s.inner.add(QPointF(kCx - hairInnerHalfWidth(y, fat), y));
  } else {
    // The fringe: swept from the parting down across the forehead to the temple,
    // reaching the outer end of the brow.
    const double joinY = 186;
    const QPointF join(kCx + hairInnerHalfWidth(joinY, fat), joinY);
    for (int i = 1; i < 30; ++i) {
      const double t = i / 30.0;
      const QPointF straight = kPartFront + (join - kPartFront) * t;
      s.inner.add(straight + QPointF(0, 24.0 * std::sin(M_PI * std::pow(t, 0.8))));
    }
    for (double y = joinY; y <= kHairBottom; y += 3) s.inner.add(QPointF(kCx + hairInnerHalfWidth(y, fat), y));
  }
  // Over the crown: a full dome from the parting's back to the side at its middle.
  const double rx = hairOuterHalfWidth(kCrownY), ry = kCrownY - kPartBack.y();
  const auto dome = [&](double a) {
    const double c = std::cos(a), sn = std::sin(a);
    return QPointF(kCx + rx * (c < 0 ? -1 : 1) * std::pow(std::abs(c), 0.6), kCrownY - ry * std::pow(std::abs(sn), 0.6));
  };
  double a0 = M_PI / 2;
  while (dome(a0).x() > kPartBack.x()) a0 += 0.001;
  const double a1 = side < 0 ? M_PI : 0.0;
  for (int i = 0; i <= 60; ++i) s.outer.add(dome(a0 + (a1 - a0) * i / 60.0));
  for (double y = kCrownY + 3; y <= kHairBottom + 15; y += 3)
    s.outer.add(QPointF(kCx + side * hairOuterHalfWidth(y), y));
  return s;
}

// The colour of hair of lightness l (0 deep shade ... 1 shine): caramel blond.
QColor hairColour(double l, double alpha) {
  struct Stop {
    double at;
    double r, g, b;
  };
  static const Stop stops[] = {{0.0, 40, 24, 14}, {0.3, 98, 62, 34}, {0.55, 150, 102, 58},
                               {0.75, 196, 150, 96}, {1.0, 238, 206, 156}};
  l = std::clamp(l, 0.0, 1.0);
  int i = 1;
  while (i < 4 && l > stops[i].at) ++i;
  const Stop& a = stops[i - 1];
  const Stop& b = stops[i];
  const double f = (l - a.at) / (b.at - a.at);
  QColor c;
  c.setRgbF((a.r + (b.r - a.r) * f) / 255.0, (a.g + (b.g - a.g) * f) / 255.0, (a.b + (b.b - a.b) * f) / 255.0,
            std::clamp(alpha, 0.0, 1.0));
  return c;
}

// A lock: a band of strands across the sheet that wave and catch the light together.
struct Lock {
  double t, width;      // its middle and half-width across the sheet
  double phase, swing;  // its waves' phase and size
  double light;         // its own lightness offset
  double end;           // how far along the sheet it reaches
};

struct HairPoint {
  QPointF at;
  double light;  // added to the strand's own lightness here
};

// A strand a fraction t of the way from the sheet's inner edge to its outer one,
// from the parting to `end` (0 ... 1 of the sheet's length), waving with its lock
// below the ears.
std::vector<HairPoint> strand(const Sheet& sheet, const Lock& lock, double t, double end, double wobble = 0.0) {
  std::vector<HairPoint> points;
  const int n = 90;
  // Across the lock: lit in its middle, shaded at its edges.
  const double across = (t - lock.t) / lock.width;
  const double roundness = 0.06 * (1.0 - across * across) - 0.03;
  for (int i = 0; i <= n; ++i) {
    const double s = end * i / n;
    const QPointF a = sheet.inner.at(s), b = sheet.outer.at(s);
    QPointF p = a + (b - a) * t;
    // Waves grow from the ears down; the locks next to the face stay calmer.
    const double grow = SF::smoothstep(250, 400, p.y());
    const double amplitude = 4.5 * lock.swing * grow * (0.45 + 0.55 * SF::smoothstep(0.0, 0.25, t));
    const double wave = 2.0 * M_PI * (p.y() / 120.0) + lock.phase;
    p.rx() += sheet.side * amplitude * std::sin(wave);
    // Each hair wanders a little off its neighbours' course.
    const QPointF across = b - a;
    const double wander = 0.006 * std::sin(23.0 * s + wobble) + 0.004 * std::sin(57.0 * s + 2.3 * wobble);
    p += across * wander;
    double light = lock.light + roundness * grow;
    // Shine where a lock's wave turns towards the light, and across the crown.
    light += 0.22 * grow * std::pow(std::max(0.0, std::cos(wave - 0.6)), 4.0);
    const double crown = std::hypot((p.x() - kCx) / 140.0, (p.y() - kCrownY) / 160.0);
    light += 0.22 * SF::gaussian(crown - 0.8, 0.08) * (1.0 - SF::smoothstep(150, 230, p.y())) *
             (0.7 + 0.3 * std::sin(9.0 * lock.t + lock.phase));
    // Darker at the roots, beside the face and at the back.
    light -= 0.14 * (1.0 - SF::smoothstep(0.0, 0.05, s));
    light -= 0.08 * (1.0 - SF::smoothstep(0.0, 0.15, t)) * SF::smoothstep(200, 280, p.y());
    light -= 0.1 * SF::smoothstep(0.75, 1.0, t) * SF::smoothstep(220, 300, p.y());
    points.push_back({p, light});
  }
  return points;
}

// Draws a strand segment by segment, each in its own lightness, fading at its tip.
void drawStrand(QPainter& p, const std::vector<HairPoint>& points, double lightness, double alpha, double width) {
  QPen pen;
  pen.setCapStyle(Qt::RoundCap);
  pen.setWidthF(width);
  const size_t n = points.size();
  for (size_t i = 1; i < n; ++i) {
    const double along = static_cast<double>(i) / (n - 1);
    const double fade = 1.0 - SF::smoothstep(0.8, 1.0, along);
    pen.setColor(hairColour(lightness + points[i].light, alpha * fade));
    p.setPen(pen);
    p.drawLine(points[i - 1].at, points[i].at);
  }
}

QImage hair(bool fat) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const Sheet sheets[] = {sheet(-1, fat), sheet(1, fat)};

  // The faint shade the hair throws on the skin beside its inner edge.
  for (const Sheet& s : sheets) {
    for (int pass = 0; pass < 4; ++pass) {
      QPen pen(QColor(70, 42, 28, 14));
      pen.setWidthF(4.0 + 4.0 * pass);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      QPointF last = s.inner.at(0);
      for (int i = 1; i <= 120; ++i) {
        const QPointF q = s.inner.at(0.62 * i / 120.0) + QPointF(-s.side * 2.0, 2.0);
        p.drawLine(last, q);
        last = q;
      }
    }
  }

  std::mt19937 random(fat ? 1602 : 1601);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Sheet& s : sheets) {
    std::vector<Lock> locks;
    for (double t = 0.0; t < 1.0;) {
      Lock lock;
      lock.width = 0.035 + 0.035 * unit(random);
      lock.t = t + lock.width;
      lock.phase = 2.0 * M_PI * unit(random);
      lock.swing = 0.6 + 0.7 * unit(random);
      lock.light = 0.48 + 0.14 * (unit(random) - 0.5);
      lock.end = 0.88 + 0.12 * unit(random);
      locks.push_back(lock);
      t += 1.6 * lock.width;
    }
    // A dark body under the locks: the depth between them.
    for (int i = 0; i <= 140; ++i) {
      const double t = 0.01 + 0.98 * i / 140.0;
      const Lock& lock = *std::min_element(locks.begin(), locks.end(), [t](const Lock& a, const Lock& b) {
        return std::abs(a.t - t) < std::abs(b.t - t);
      });
      drawStrand(p, strand(s, lock, t, lock.end * 0.97), -0.02, 1.0, 5.0);
    }
    for (const Lock& lock : locks) {
      for (int i = 0; i < 200; ++i) {
        double t = lock.t + lock.width * 1.5 * std::clamp((unit(random) + unit(random) + unit(random) - 1.5), -1.2, 1.2);
        if (t < 0.0) t *= 0.3;
        const double end = lock.end * (0.9 + 0.1 * unit(random));
        const double light = 0.06 * (unit(random) - 0.5) + 0.04 * (unit(random) - 0.5);
        const double alpha = t < 0.0 ? 0.4 : 0.55 + 0.4 * unit(random);
        drawStrand(p, strand(s, lock, t, end, 2.0 * M_PI * unit(random)), light, alpha, 0.8 + 1.0 * unit(random));
      }
      // A few fine light hairs catch the shine.
      for (int i = 0; i < 25; ++i) {
        const double t = lock.t + lock.width * 0.8 * (unit(random) - 0.5);
        drawStrand(p, strand(s, lock, std::max(0.0, t), lock.end * (0.8 + 0.15 * unit(random))), 0.1, 0.35, 0.6);
      }
    }
  }
  // Fine loose hairs over the hairline and the fringe's edge, so the hair does not
  // end in a cut line.
  for (const Sheet& s : sheets) {
    for (int i = 0; i < 160; ++i) {
      const double at = 0.02 + 0.4 * unit(random);
      const QPointF root = s.inner.at(at), ahead = s.inner.at(at + 0.03);
      const QPointF along = ahead - root;
      const double len = std::hypot(along.x(), along.y());
      if (len <= 0) continue;
      // Towards the face: across the edge, leaning along it.
      const QPointF inward(-s.side * std::abs(along.y()) / len, std::abs(along.x()) / len);
      const QPointF tip = root + along * (0.4 + 0.8 * unit(random)) + inward * (3.0 + 7.0 * unit(random));
      QPen pen(hairColour(0.5 + 0.15 * unit(random), 0.25 + 0.3 * unit(random)));
      pen.setWidthF(0.6 + 0.4 * unit(random));
      p.setPen(pen);
      QPainterPath path(root - inward * 4.0);
      path.quadTo(root + along * 0.3, tip);
      p.drawPath(path);
    }
  }
  return image;
}

// The face sides' alpha at a pixel: the forehead above the brows and a band inside
// the hair's inner edge down to the jaw.
double faceSidesCover(double x, double y, bool fat) {
  if (y < kPartFront.y() - 4 || y > kJawY) return 0.0;
  const double forehead = 1.0 - SF::smoothstep(kBrowY - 0.3 * kU, kBrowY - 0.03 * kU, y);
  const double edge = hairInnerHalfWidth(std::min(y, kJawY), fat) + 6.0;
  const double fromEdge = edge - std::abs(x - kCx);  // inside the face, positive
  const double band = 1.0 - SF::smoothstep(4.0, 20.0, fromEdge);
  // Never further out than the hair reaches over it.
  const double underHair = SF::smoothstep(-34.0, -22.0, fromEdge);
  // Down the cheeks only: the jaw line stays the user's own.
  const double below = 1.0 - SF::smoothstep(kEyeY + 0.9 * kU, kJawY, y);
  return std::max(forehead, band) * underHair * below;
}

// Every pixel of a picture of the head's frame from its centre's coordinates.
QImage framePixels(unsigned seed, const std::function<QRgb(double x, double y, double noise)>& pixel) {
  return SF::renderPixels(kWidth, kHeight, seed, [&](double u, double v, double noise) {
    return pixel((u + 1.0) / 2.0 * kWidth, v * kHeight, noise);
  });
}

QImage faceSides(bool fat) {
  return framePixels(fat ? 1612 : 1611, [fat](double x, double y, double grain) {
    const double a = std::clamp(faceSidesCover(x, y, fat), 0.0, 1.0);
    // Rounded: a little darker towards the sides and the hairline; a touch below the
    // skin measured on the cheeks, with a fine grain.
    const double side = std::abs(x - kCx) / (kU * 1.1);
    const double shade =
        0.94 * (1.0 - 0.1 * side * side - 0.05 * (1.0 - SF::smoothstep(100, 140, y))) * (1.0 + 0.015 * grain);
    const auto c = [shade](double v) { return int(std::clamp(v * shade, 0.0, 255.0)); };
    return qPremultiply(qRgba(c(212), c(166), c(148), int(std::lround(255 * a))));
  });
}

double ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  return std::hypot((x - cx) / rx, (y - cy) / ry);
}

QImage faceMask() {
  const double eyeLx = 185.5, eyeRx = 271, mouthX = 226.5, mouthY = 315.5;
  return framePixels(1613, [=](double x, double y, double) {
    // A wide fade at every edge: the brightening melts into the hairline, the temples
    // and the jaw instead of ending on a line.
    const double inside = faceHalfWidth(y, false) - 4.0 - std::abs(x - kCx);
    double a = SF::smoothstep(0.0, 42.0, inside) * SF::smoothstep(100, 160, y) * (1.0 - SF::smoothstep(318, 366, y));
    // Eyes and mouth keep their own colour; the brows most of theirs.
    for (double ex : {eyeLx, eyeRx}) {
      a *= SF::smoothstep(0.8, 1.25, ellipse(x, y, ex, kEyeY, 0.36 * kU, 0.19 * kU));
      a *= 1.0 - 0.6 * (1.0 - SF::smoothstep(0.8, 1.3, ellipse(x, y, ex, kBrowY, 0.36 * kU, 0.1 * kU)));
    }
    a *= SF::smoothstep(0.85, 1.3, ellipse(x, y, mouthX, mouthY, 0.46 * kU, 0.2 * kU));
    return qPremultiply(qRgba(255, 255, 255, int(std::lround(255 * std::clamp(a, 0.0, 1.0)))));
  });
}

}  // namespace

namespace GlamourPictures {

std::map<QString, std::function<QImage()>> all() {
  return {
      {"hair.png", [] { return hair(false); }},
      {"hair_fat.png", [] { return hair(true); }},
      {"face_sides.png", [] { return faceSides(false); }},
      {"face_sides_fat.png", [] { return faceSides(true); }},
      {"face_mask.png", faceMask},
  };
}

}  // namespace GlamourPictures
