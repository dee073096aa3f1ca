#include "UglinessPictures.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ShadingField.h"

namespace {

using SF = ShadingField;

// What a picture multiplies each channel of the skin by (1 = unchanged).
struct Factor {
  double r = 1, g = 1, b = 1;
  // Multiplies towards `colour` by `amount` (0 ... 1).
  void darken(const QColor& colour, double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    r *= 1.0 - amount * (1.0 - colour.redF());
    g *= 1.0 - amount * (1.0 - colour.greenF());
    b *= 1.0 - amount * (1.0 - colour.blueF());
  }
  // Keeps `amount` (0 ... 1) of what the factor does.
  void fade(double amount) {
    r = 1.0 - (1.0 - r) * amount;
    g = 1.0 - (1.0 - g) * amount;
    b = 1.0 - (1.0 - b) * amount;
  }
};

using Shade = std::function<Factor(double u, double v)>;

// u across (-1 left .. 1 right), v down (0 top .. 1 bottom), at pixel centres; a
// fixed-seed grain of +-grain on each mark keeps it from looking airbrushed.
QImage render(int width, int height, const Shade& shade, double grain, unsigned seed) {
  return SF::renderPixels(width, height, seed, [&](double u, double v, double noise) {
    const Factor f = shade(u, v);
    const double k = 1.0 + grain * noise;
    const auto channel = [k](double c) {
      const double d = std::clamp((1.0 - c) * k, 0.0, 1.0);
      return int(std::lround(255.0 * (1.0 - d)));
    };
    return qRgb(channel(f.r), channel(f.g), channel(f.b));
  });
}

double ellipse(double u, double v, double cu, double cv, double ru, double rv) {
  const double du = (u - cu) / ru, dv = (v - cv) / rv;
  return std::exp(-0.5 * (du * du + dv * dv));
}

// 1 inside, falling to 0 at the borders of the picture.
double borders(double u, double v, double fade) {
  return SF::smoothstep(-1.0, -1.0 + 2.0 * fade, u) * (1.0 - SF::smoothstep(1.0 - 2.0 * fade, 1.0, u)) *
         SF::smoothstep(0.0, fade, v) * (1.0 - SF::smoothstep(1.0 - fade, 1.0, v));
}

// A smooth curve through control points (Catmull-Rom), as a dense polyline.
std::vector<QPointF> curve(const std::vector<QPointF>& control, int perSegment = 24) {
  std::vector<QPointF> out;
  for (std::size_t i = 0; i + 1 < control.size(); ++i) {
    const QPointF p0 = control[i == 0 ? 0 : i - 1], p1 = control[i], p2 = control[i + 1],
                  p3 = control[std::min(i + 2, control.size() - 1)];
    for (int k = 0; k < perSegment; ++k) {
      const double t = double(k) / perSegment, t2 = t * t, t3 = t2 * t;
      out.push_back(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
    }
  }
  out.push_back(control.back());
  return out;
}

// Distance from (u, v) to a polyline, with where along it (0 ... 1) the nearest point
// lies and on which side (+1 left of the direction of travel).
struct Nearest {
  double distance = 1e9, along = 0, side = 1;
};
Nearest nearest(double u, double v, const std::vector<QPointF>& line, double aspect) {
  Nearest best;
  const QPointF p(u, v * aspect);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const QPointF a(line[i].x(), line[i].y() * aspect), b(line[i + 1].x(), line[i + 1].y() * aspect);
    const QPointF ab = b - a, ap = p - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF d = ap - ab * t;
    const double dist = std::hypot(d.x(), d.y());
    if (dist < best.distance) {
      best.distance = dist;
      best.along = (i + t) / double(line.size() - 1);
      best.side = ab.x() * ap.y() - ab.y() * ap.x() >= 0 ? 1.0 : -1.0;
    }
  }
  return best;
}

// A fold along a line: a dark core and a broad soft shade on one side, fading in and
// out along its length.
double foldAlong(const Nearest& n, double core, double shadeWidth, double shadeSide) {
  const double ends = SF::smoothstep(0.0, 0.25, n.along) * (1.0 - SF::smoothstep(0.7, 1.0, n.along));
  const double shade = n.side == shadeSide ? std::exp(-n.distance / shadeWidth) : SF::gaussian(n.distance, core);
  return ends * (0.7 * SF::gaussian(n.distance, core) + 0.45 * shade);
}

const QColor kBruise(150, 104, 120);
const QColor kRed(222, 120, 112);
const QColor kDeepRed(176, 60, 58);
const QColor kHead(255, 236, 196);
const QColor kFold(126, 88, 74);
const QColor kMole(92, 62, 48);

// --- Under the eyes ---------------------------------------------------------------

// For the right-side eye the nose lies to the picture's left; `inner` is that side's sign.
QImage eyeCircle(double inner, unsigned seed) {
  const Shade shade = [inner](double u, double v) {
    Factor f;
    // The lower lid, 0.07 e below the eye centre, which sits at (-0.23 inner, 0.1).
    const double eyeU = -0.23 * inner;
    const double x = (u - eyeU) / 0.78;  // -1 ... 1 from corner to corner
    const double lid = 0.33 - 0.1 * x * x;
    const double below = v - lid;
    // The bag: dark just under the lid, fading down; deepest towards the nose.
    const double towardsNose = 0.65 + 0.35 * std::clamp(x * -inner, -1.0, 1.0);
    double bag = below > -0.04 ? std::exp(-std::max(below, 0.0) / 0.16) * SF::smoothstep(-0.04, 0.1, below) : 0.0;
    bag *= towardsNose * (1.0 - SF::smoothstep(0.75, 1.05, std::abs(x)));
    // The bag's lower fold.
    const double fold = SF::gaussian(v - (lid + 0.28 - 0.04 * x * x), 0.04) * (1.0 - SF::smoothstep(0.45, 0.9, std::abs(x)));
    f.darken(kBruise, (0.7 * bag + 0.3 * fold) * borders(u, v, 0.12));
    return f;
  };
  return render(256, 160, shade, 0.05, seed);
}

// --- Pimples ------------------------------------------------------------------------

// One pimple at (cu, cv) of radius r: a red halo, a swollen red bump lit from the top
// left, and a pale head.
void pimple(Factor& f, double u, double v, double cu, double cv, double r, double saturation) {
  const double d = std::hypot(u - cu, v - cv) / r;
  const auto tone = [saturation](const QColor& c) {
    const double grey = (c.redF() + c.greenF() + c.blueF()) / 3.0;
    return QColor::fromRgbF(grey + saturation * (c.redF() - grey), grey + saturation * (c.greenF() - grey),
                            grey + saturation * (c.blueF() - grey));
  };
  f.darken(tone(kRed), 0.38 * SF::gaussian(d, 0.65));
  // The bump, darker on the side away from the light.
  const double shadedSide = 0.5 + 0.5 * std::clamp(((u - cu) + (v - cv)) / r, -1.0, 1.0);
  f.darken(tone(kDeepRed), SF::gaussian(d, 0.28) * (0.3 + 0.25 * shadedSide));
  // The head lets more of the skin through than the bump around it.
  const double head = 0.65 * SF::gaussian(std::hypot(u - cu + 0.05 * r, v - cv + 0.05 * r) / r, 0.09);
  f.r = f.r + head * (tone(kHead).redF() - f.r);
  f.g = f.g + head * (tone(kHead).greenF() - f.g);
  f.b = f.b + head * (tone(kHead).blueF() - f.b);
}

QImage singlePimple(double saturation) {
  const Shade shade = [saturation](double u, double v) {
    Factor f;
    // Square picture: v runs over the same length as u.
    pimple(f, u, 2.0 * v - 1.0, 0.0, 0.0, 0.75, saturation);
    const double fade = 1.0 - SF::smoothstep(0.8, 0.98, std::hypot(u, 2.0 * v - 1.0));
    f.fade(fade);
    return f;
  };
  return render(128, 128, shade, 0.04, 1401);
}

QImage pimpleCluster() {
  struct Spot {
    double u, v, r;
  };
  const std::vector<Spot> spots = {{-0.35, -0.2, 0.28}, {0.3, -0.35, 0.2}, {0.05, 0.3, 0.32}, {0.5, 0.35, 0.16},
                                   {-0.5, 0.45, 0.14}};
  const Shade shade = [spots](double u, double v) {
    Factor f;
    const double y = 2.0 * v - 1.0;
    // Irritated skin around the spots.
    f.darken(kRed, 0.22 * ellipse(u, y, 0.0, 0.05, 0.55, 0.5));
    for (const Spot& s : spots) pimple(f, u, y, s.u, s.v, s.r, 1.0);
    const double fade = 1.0 - SF::smoothstep(0.78, 0.98, std::hypot(u, y));
    f.fade(fade);
    return f;
  };
  return render(192, 192, shade, 0.04, 1402);
}

// --- Beside the mouth ---------------------------------------------------------------

QImage mouthFolds() {
  // On the fattened face the mouth corner sits near (0.33, 0.2), with the lips to its
  // right (on a plain face the picture sits higher and further in, the corner near
  // (0, 0.4)); the fold sags from below the corner towards the jaw.
  static const std::vector<QPointF> fold = curve({{0.28, 0.26}, {0.16, 0.45}, {0.02, 0.66}, {-0.12, 0.84}});
  const Shade shade = [](double u, double v) {
    Factor f;
    // Picture units: u spans 1.2 e, v spans 1.0 e.
    const Nearest n = nearest(u, v, fold, 1.0 / 0.6);
    f.darken(kFold, 0.32 * foldAlong(n, 0.045, 0.11, -1.0));
    // A raised mole below the corner, darker at its lower edge.
    const double du = (u - 0.42) * 0.6, dv = v - 0.66;
    const double d = std::hypot(du, dv);
    const double mole = 1.0 - SF::smoothstep(0.022, 0.048, d);
    f.darken(kMole, mole * (0.5 + 0.25 * SF::smoothstep(-0.03, 0.03, du + dv)));
    f.darken(kMole, 0.15 * SF::gaussian(d, 0.06));
    const double env = borders(u, v, 0.1);
    f.fade(env);
    return f;
  };
  return render(300, 250, shade, 0.05, 1403);
}

// --- Forehead -----------------------------------------------------------------------

QImage forehead() {
  // Slow, fixed ripples that break each line's darkness and width along its length.
  const auto ripple = [](double x, double phase) {
    return 0.5 + 0.3 * std::sin(5.3 * x + phase) + 0.2 * std::sin(13.1 * x + 2.7 * phase);
  };
  const Shade shade = [ripple](double u, double v) {
    Factor f;
    // The face's middle lies at u 0.16; the brows just below the bottom edge.
    const double x = (u - 0.16) / 0.62;
    double lines = 0;
    const double rows[] = {0.42, 0.53, 0.63, 0.72};
    for (int i = 0; i < 4; ++i) {
      const double halfLength = 0.5 + 0.12 * i;
      const double centre = rows[i] + 0.01 * std::sin(6.0 * x + 1.3 * i) + 0.045 * x * x;
      const double along = 1.0 - SF::smoothstep(halfLength * 0.4, halfLength, std::abs(x + 0.05 * std::sin(i * 2.0)));
      const double width = 0.008 + 0.006 * ripple(x, i);
      const double dy = v - centre;
      // The crease, and the skin above it rolling down into it.
      const double core = SF::gaussian(dy, width);
      const double roll = dy < 0 ? 0.35 * std::exp(dy / 0.03) : 0.0;
      lines += (core + roll) * along * (0.45 + 0.55 * ripple(x, 3.0 * i)) * (0.6 + 0.13 * i);
    }
    // The frown lines between the brows, spreading a little towards the brows.
    for (double side : {-1.0, 1.0}) {
      const double t = (v - 0.76) / 0.22;
      const double lineU = 0.16 + side * (0.035 + 0.02 * t * t);
      lines += 0.4 * SF::gaussian(u - lineU, 0.01) * SF::smoothstep(0.74, 0.86, v) *
               (1.0 - SF::smoothstep(0.92, 0.99, v));
    }
    f.darken(kFold, 0.45 * lines * borders(u, v, 0.06));
    return f;
  };
  return render(640, 192, shade, 0.05, 1404);
}

// --- Cheeks -------------------------------------------------------------------------

QImage cheek(unsigned seed) {
  struct Mark {
    double u, v, r, strength;
    bool blotch;
  };
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Mark> marks;
  // Patches of redness, then enlarged pores and small pitted scars.
  for (int i = 0; i < 10; ++i)
    marks.push_back({unit(random) * 1.2 - 0.6, 0.2 + unit(random) * 0.6, 0.1 + 0.14 * unit(random),
                     0.12 + 0.14 * unit(random), true});
  for (int i = 0; i < 60; ++i)
    marks.push_back({unit(random) * 1.4 - 0.7, 0.15 + unit(random) * 0.7, 0.008 + 0.014 * unit(random),
                     0.12 + 0.22 * unit(random), false});
  const Shade shade = [marks](double u, double v) {
    Factor f;
    // Square picture: distances in v count double.
    const double inside = 1.0 - SF::smoothstep(0.5, 0.95, std::hypot(u, 2.0 * v - 1.0));
    for (const Mark& m : marks) {
      const double d = std::hypot(u - m.u, 2.0 * (v - m.v));
      if (m.blotch) f.darken(kRed, m.strength * SF::gaussian(d, m.r));
      else f.darken(kFold, m.strength * SF::gaussian(d, m.r));
    }
    f.fade(inside);
    return f;
  };
  return render(256, 256, shade, 0.05, seed + 1);
}

}  // namespace

namespace UglinessPictures {

std::map<QString, std::function<QImage()>> all() {
  return {
      {"ZV_cerne_d.png", [] { return eyeCircle(1.0, 1405); }},
      {"ZV_cerne_g.png", [] { return eyeCircle(-1.0, 1406); }},
      {"ZV_bouton_1.png", [] { return singlePimple(1.0); }},
      {"ZV_bouton_1_desat.png", [] { return singlePimple(0.35); }},
      {"ZV_bouton_3.png", pimpleCluster},
      {"ZV_chin.png", mouthFolds},
      {"ZV_front.png", forehead},
      {"ZV_left.png", [] { return cheek(1410); }},
      {"ZV_right.png", [] { return cheek(1420); }},
  };
}

}  // namespace UglinessPictures
