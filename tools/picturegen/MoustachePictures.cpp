#include "MoustachePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <random>

#include "ShadingField.h"

namespace {

using SF = ShadingField;

constexpr int kWidth = 700;
constexpr int kHeight = 400;

// One moustache's shape, in picture units: x across from the middle (0) to the
// picture's side (1), y down from the top edge (0) to the bottom (1), on the picture's
// right half; the left half is its mirror.
struct Style {
  double tip;        // x of the tip
  double centreY0;   // the middle line: y at the middle ...
  double drop;       // ... falling this much towards the sides ...
  double curl;       // ... and rising again this much at the tip
  double thickness;  // half thickness at the middle
  double taper;      // how fast the thickness falls off towards the tip (higher: later)
  int strands;       // hairs per half
  double length;     // hair length, in units of the local thickness
  unsigned seed;
};

const Style kChevron{0.80, 0.245, 0.45, 0.30, 0.19, 2.4, 3400, 1.5, 2101};
const Style kHandlebar{0.92, 0.22, 0.30, 0.32, 0.11, 1.5, 2200, 1.9, 2102};

double centreLine(const Style& s, double x) {
  const double t = x / s.tip;
  return s.centreY0 + s.drop * x * x - s.curl * std::pow(t, 4.0) * s.tip;
}

// Half thickness at x: full in the middle but for a parting under the nose, falling
// to nothing at the tip.
double halfThickness(const Style& s, double x) {
  const double t = std::clamp(x / s.tip, 0.0, 1.0);
  const double body = std::pow(std::max(0.0, 1.0 - std::pow(t, s.taper)), 0.7);
  const double parting = 1.0 - 0.3 * SF::gaussian(x, 0.035);
  return s.thickness * body * parting;
}

struct Strand {
  QPointF root, bend, tip;
  double shade;  // 0.62 ... 1.25 times the base colour
  double alpha;
  double width;
};

// Hairs grow from the upper part of the band outwards and down, more outwards towards
// the tips; each is kept only where it lies inside the band.
std::vector<Strand> strandsFor(const Style& s) {
  std::mt19937 random(s.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Strand> out;
  for (int i = 0; i < s.strands; ++i) {
    const double x = s.tip * std::pow(unit(random), 0.85);
    const double c = centreLine(s, x), t = halfThickness(s, x);
    if (t < 0.004) continue;
    // A few roots above the band's edge make its upper outline hairy too.
    const double rel = unit(random);
    const double rootY = c - 1.1 * t + 2.0 * t * 0.8 * rel;
    // Near the middle the hair falls almost straight down; towards the tips it runs
    // along the moustache.
    const double along = std::clamp(x / s.tip, 0.0, 1.0);
    const double slope = 2.0 * s.drop * x - 4.0 * s.curl * std::pow(x / s.tip, 3.0);
    const double angle = (1.0 - along) * 1.35 + along * std::atan(slope) + (unit(random) - 0.5) * 0.35;
    const double length = s.length * t * (0.7 + 0.6 * unit(random));
    const double dx = std::cos(angle) * length, dy = std::sin(angle) * length * 1.1;
    const double endX = x + dx, endY = rootY + dy;
    // The tip stays within the band (a little over its edge, for a hairy outline).
    const double ec = centreLine(s, std::min(endX, s.tip)), et = halfThickness(s, std::min(endX, s.tip));
    if (endX > s.tip * 1.02 || std::abs(endY - ec) > et * 1.12 + 0.01 || rootY < 0.01) continue;
    Strand st;
    const auto at = [](double px, double py) { return QPointF((0.5 + 0.5 * px) * kWidth, py * kHeight); };
    st.root = at(x, rootY);
    st.bend = at(x + dx * 0.5 + (unit(random) - 0.5) * 0.02, rootY + dy * 0.5);
    st.tip = at(endX, endY);
    // Lower hairs lie in the moustache's own shade.
    st.shade = (0.62 + 0.63 * unit(random)) * (1.12 - 0.3 * rel);
    st.alpha = 0.55 + 0.4 * unit(random);
    st.width = 1.6 + 1.6 * unit(random);
    out.push_back(st);
  }
  return out;
}

QPainterPath strandPath(const Strand& st, bool mirrored) {
  const auto m = [mirrored](QPointF p) { return mirrored ? QPointF(kWidth - p.x(), p.y()) : p; };
  QPainterPath path(m(st.root));
  path.quadTo(m(st.bend), m(st.tip));
  return path;
}

// A hair drawn from its root to its tip, fading out towards the tip.
void drawStrand(QPainter& p, const Strand& st, bool mirrored, QColor colour, double alpha) {
  const QPainterPath path = strandPath(st, mirrored);
  QLinearGradient fade(path.pointAtPercent(0), path.pointAtPercent(1));
  colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
  fade.setColorAt(0, colour);
  fade.setColorAt(0.7, colour);
  colour.setAlphaF(0);
  fade.setColorAt(1, colour);
  p.setPen(QPen(QBrush(fade), st.width, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// The band filled softly under the hairs, so the moustache is dense inside and has no
// drawn outline.
QImage underlayer(const Style& s, QColor colour) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (int py = 0; py < kHeight; ++py) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
    const double y = (py + 0.5) / kHeight;
    for (int px = 0; px < kWidth; ++px) {
      const double x = std::abs((px + 0.5) / kWidth * 2.0 - 1.0);
      const double t = halfThickness(s, x);
      const double d = std::abs(y - centreLine(s, x));
      const double a = x > s.tip || t <= 0 ? 0.0 : 0.92 * (1.0 - SF::smoothstep(0.55 * t, 0.95 * t, d));
      row[px] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), int(std::lround(255 * a))));
    }
  }
  return image;
}

const QColor kHair(118, 94, 78);

QImage hairLayer(const Style& s) {
  QImage image = underlayer(s, kHair.darker(112));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const std::vector<Strand> strands = strandsFor(s);
  for (bool mirrored : {false, true})
    for (const Strand& st : strands) {
      const QColor c = QColor::fromRgbF(std::min(1.0, kHair.redF() * st.shade), std::min(1.0, kHair.greenF() * st.shade),
                                        std::min(1.0, kHair.blueF() * st.shade));
      drawStrand(p, st, mirrored, c, st.alpha);
    }
  return image;
}

// Light catches the upper, outer hairs: every fourth strand, brighter where it sits
// high in the band.
QImage lightLayer(const Style& s) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const std::vector<Strand> strands = strandsFor(s);
  for (bool mirrored : {false, true})
    for (std::size_t i = 0; i < strands.size(); i += 4) {
      const Strand& st = strands[i];
      const double x = std::abs(st.root.x() / kWidth * 2.0 - 1.0);
      const double height = (centreLine(s, x) - st.root.y() / kHeight) / std::max(0.01, halfThickness(s, x));
      drawStrand(p, st, mirrored, QColor(235, 225, 212), 0.15 + 0.35 * std::clamp(height, 0.0, 1.0));
    }
  return image;
}

}  // namespace

namespace MoustachePictures {

std::map<QString, std::function<QImage()>> all() {
  return {
      {"mustache1.png", [] { return hairLayer(kChevron); }},
      {"mustache1_light.png", [] { return lightLayer(kChevron); }},
      {"mustache2.png", [] { return hairLayer(kHandlebar); }},
      {"mustache2_light.png", [] { return lightLayer(kHandlebar); }},
  };
}

}  // namespace MoustachePictures
