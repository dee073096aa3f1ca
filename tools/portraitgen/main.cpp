// Makes the test portraits on which the effects are looked at, from the two bundled
// public-domain portraits:
//   tarvek-portraitgen [--] OUTDIR [RESOURCES]
// writes into OUTDIR (made when missing), as PNG:
//   astronaut, grace_hopper           the portraits as they are
//   *-brown, *-deep, astronaut-pale   the skin (face, ears, neck) recoloured to a
//                                     medium brown, a deep brown or a paler tone inside
//                                     a soft skin mask, its shading kept; with brown and
//                                     deep skin the astronaut's hair turns dark brown
//   astronaut-darkbg, -deep-darkbg    the backdrop behind the head darkened to near black
//   *-turned                          the head turned by about 25 degrees (the face's
//                                     features rotated on a cylinder, the skull's
//                                     outline kept)
//   *-ruddy                           the skin a dark ruddy brown (as with brown skin)
//   grace_hopper-smile                the mouth opened into a wide smile showing the
//                                     teeth
//   astronaut-fringe, -curls, -cap    her hair as straight black hair with a fringe cut
//                                     just above the brows, as tight dark curls, and
//                                     under a black cap with a visor
//   astronaut-bald-tanned(-turned)    her head bald, the skin tanned with a flash's
//                                     shine, facing the camera and turned
//   astronaut-bald-warmbg             the head shaved (a lit skin dome in place of the
//                                     hair) on a dark warm backdrop with a camera's grain
//   astronaut-lightwall               a light plaster wall behind the head
//   astronaut-darkhair-darkbg         the hair darkened, on a near-black grainy backdrop
//   astronaut-darkhair-warmbg         the same on a dark brown grainy backdrop
//   astronaut-longhair                the hair at the sides let down to the shoulders
//   astronaut-deep-lightwall          deep skin and dark hair on the light wall
//   astronaut-pale-fringe-blackbg     pale skin, a black fringe, a black backdrop
//   astronaut-bald-tanned-lightwall   the tanned bald head on the light wall
//   *-deepruddy(-smile)               the skin a darker ruddy brown (the admiral's
//                                     mouth opened into the smile)
//   astronaut-cap-lightwall, -beigecap-lightwall
//                                     a black or a beige cap, on the light wall
//   astronaut-greyhair                her hair grey
//   astronaut-stubble                 two or three days' stubble round the mouth and
//                                     on the chin and jaw
//   *-sidelight                       a strong light from the left, the face's right
//                                     side in deep shade
// The face is measured with dlib's detector and 68-point shape model; every step is
// deterministic, so the portraits can be remade at will and are not kept in the tree.
#include <QColorSpace>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "tools/faceshape/FaceShape.h"
#include "TarvekResourcesDir.h"

namespace {

struct Face {
  std::vector<QPointF> parts;  // the 68 points
  QPointF eyeL, eyeR, mouth, chin;
  double eyes = 0.0;  // eye distance
};

std::optional<Face> measure(const QImage& portrait) {
  const std::optional<std::vector<QPointF>> parts = FaceShape::measure(portrait);
  if (!parts) return std::nullopt;
  Face f;
  f.parts = *parts;
  f.eyeL = FaceShape::meanOf(f.parts, 36, 41);
  f.eyeR = FaceShape::meanOf(f.parts, 42, 47);
  f.mouth = FaceShape::meanOf(f.parts, 48, 67);
  f.chin = f.parts[8];
  f.eyes = std::hypot(f.eyeR.x() - f.eyeL.x(), f.eyeR.y() - f.eyeL.y());
  return f;
}

// The per-channel median of some pixels.
QColor medianColour(const std::vector<QRgb>& pixels) {
  std::vector<int> ch[3];
  for (QRgb p : pixels) {
    ch[0].push_back(qRed(p));
    ch[1].push_back(qGreen(p));
    ch[2].push_back(qBlue(p));
  }
  int m[3] = {0, 0, 0};
  for (int k = 0; k < 3 && !pixels.empty(); ++k) {
    std::nth_element(ch[k].begin(), ch[k].begin() + ch[k].size() / 2, ch[k].end());
    m[k] = ch[k][ch[k].size() / 2];
  }
  return QColor(m[0], m[1], m[2]);
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A one-channel weight per pixel, 0 ... 1.
using Weights = std::vector<float>;

// Three passes of a box blur of the given radius, which comes close to a Gaussian.
void blur(Weights& w, int width, int height, int radius) {
  if (radius <= 0) return;
  Weights tmp(w.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double s = 0;
        int n = 0;
        for (int k = std::max(0, x - radius); k <= std::min(width - 1, x + radius); ++k, ++n) s += w[y * width + k];
        tmp[y * width + x] = static_cast<float>(s / n);
      }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double s = 0;
        int n = 0;
        for (int k = std::max(0, y - radius); k <= std::min(height - 1, y + radius); ++k, ++n) s += tmp[k * width + x];
        w[y * width + x] = static_cast<float>(s / n);
      }
  }
}

// The region where skin can be: the jaw line closed over the forehead, the ears
// beside it and the neck below it.
QPainterPath skinRegion(const Face& f) {
  const double d = f.eyes;
  QPolygonF outline;
  for (int i = 0; i <= 16; ++i) outline << f.parts[i];
  // Over the forehead: half an ellipse from the last jaw point back to the first.
  const QPointF a = f.parts[0], b = f.parts[16];
  const QPointF centre = (a + b) / 2.0;
  const double rx = std::hypot(b.x() - a.x(), b.y() - a.y()) / 2.0, ry = 1.3 * d;
  const double tilt = std::atan2(b.y() - a.y(), b.x() - a.x());
  for (int k = 1; k < 24; ++k) {
    const double t = k * M_PI / 24.0;
    const double x = rx * std::cos(t), y = -ry * std::sin(t);
    outline << centre + QPointF(x * std::cos(tilt) - y * std::sin(tilt), x * std::sin(tilt) + y * std::cos(tilt));
  }
  // Pieces are joined with united(): overlapping subpaths of one path would cancel.
  QPainterPath region;
  region.addPolygon(outline);
  region.closeSubpath();
  const auto join = [&region](const QPolygonF& piece) {
    QPainterPath p;
    p.addPolygon(piece);
    p.closeSubpath();
    region = region.united(p);
  };
  // Ears: a band outside the upper jaw.
  for (const auto& [from, to, side] : {std::tuple{0, 3, -1.0}, std::tuple{13, 16, 1.0}}) {
    const QPointF top = f.parts[side < 0 ? from : to], low = f.parts[side < 0 ? to : from];
    QPolygonF ear;
    ear << top << top + QPointF(side * 0.4 * d, -0.1 * d) << low + QPointF(side * 0.35 * d, 0.0) << low;
    join(ear);
  }
  // Neck: from the lower jaw down.
  const QPointF l = f.parts[4], r = f.parts[12];
  QPolygonF neck;
  neck << l << r << QPointF(r.x() - 0.1 * d, f.chin.y() + 1.4 * d) << QPointF(l.x() + 0.1 * d, f.chin.y() + 1.4 * d);
  join(neck);
  return region;
}

// The median colour of the cheeks below both eyes (below glasses too).
QColor skinReference(const QImage& img, const Face& f) {
  std::vector<QRgb> pixels;
  for (const QPointF eye : {f.eyeL, f.eyeR}) {
    const QPointF c = eye + QPointF(0.0, 0.75 * f.eyes);
    const int r = static_cast<int>(0.12 * f.eyes);
    for (int y = static_cast<int>(c.y()) - r; y <= static_cast<int>(c.y()) + r; ++y)
      for (int x = static_cast<int>(c.x()) - r; x <= static_cast<int>(c.x()) + r; ++x)
        if (img.valid(x, y)) pixels.push_back(img.pixel(x, y));
  }
  return medianColour(pixels);
}

// The region where skin can be, white on black, at the portrait's size.
QImage regionPicture(QSize size, const Face& f) {
  QImage region(size, QImage::Format_Grayscale8);
  region.fill(0);
  QPainter p(&region);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(skinRegion(f), Qt::white);
  return region;
}

// How much each pixel is skin: inside the region, near the reference chroma and not
// much darker than it (hair, brows and pupils stay), blurred to a soft edge.
Weights skinMask(const QImage& img, const Face& f, QColor skin) {
  const int w = img.width(), h = img.height();
  const QImage region = regionPicture(img.size(), f);
  const double sum = skin.red() + skin.green() + skin.blue();
  const double sr = skin.red() / sum, sg = skin.green() / sum, sl = sum / 3.0;
  Weights weights(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double inside = region.constScanLine(y)[x] / 255.0;
      if (inside == 0.0) continue;
      const QRgb p = img.pixel(x, y);
      const double s = qRed(p) + qGreen(p) + qBlue(p) + 1e-6;
      const double chroma = std::hypot(qRed(p) / s - sr, qGreen(p) / s - sg);
      const double light = s / 3.0 / sl;
      weights[y * w + x] = static_cast<float>(inside * (1.0 - smoothstep(0.07, 0.13, chroma)) * smoothstep(0.25, 0.45, light));
    }
  blur(weights, w, h, std::max(1, static_cast<int>(0.08 * f.eyes)));
  // Teeth and the whites of the eyes stay white: the blur must not carry the skin's
  // new colour onto them (inside the lips and the eyes only: a shine on the skin is
  // white too, and changes with it).
  QImage openings(w, h, QImage::Format_Grayscale8);
  openings.fill(0);
  {
    QPainter p(&openings);
    for (const auto& [from, to] : {std::pair{48, 59}, std::pair{36, 41}, std::pair{42, 47}}) {
      QPolygonF outline;
      for (int i = from; i <= to; ++i) outline << f.parts[i];
      QPainterPath path;
      path.addPolygon(outline);
      p.fillPath(path, Qt::white);
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (openings.constScanLine(y)[x] == 0) continue;
      const QRgb p = img.pixel(x, y);
      const int most = std::max({qRed(p), qGreen(p), qBlue(p)}), least = std::min({qRed(p), qGreen(p), qBlue(p)});
      const double saturation = most == 0 ? 0.0 : double(most - least) / most;
      const double white = smoothstep(0.85, 1.05, (qRed(p) + qGreen(p) + qBlue(p)) / 3.0 / sl) * (1.0 - smoothstep(0.08, 0.16, saturation));
      weights[y * w + x] *= static_cast<float>(1.0 - white);
    }
  return weights;
}

// How much each pixel is the hair around the face: inside an ellipse over the head,
// not skin, and coloured (the grey backdrop and the white of the eyes are not).
Weights hairMask(const QImage& img, const Face& f, const Weights& skin) {
  const int w = img.width(), h = img.height();
  const QPointF eyes = (f.eyeL + f.eyeR) / 2.0;
  const QPointF centre = eyes - QPointF(0.0, 0.5 * f.eyes);
  const double rx = 0.5 * std::abs(f.parts[16].x() - f.parts[0].x()) + 0.6 * f.eyes, ry = 2.0 * f.eyes;
  Weights weights(static_cast<size_t>(w) * h, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - centre.x()) / rx, dy = (y - centre.y()) / ry;
      if (dx * dx + dy * dy > 1.0 || y > eyes.y() + 1.5 * f.eyes) continue;
      const QRgb p = img.pixel(x, y);
      const int most = std::max({qRed(p), qGreen(p), qBlue(p)}), least = std::min({qRed(p), qGreen(p), qBlue(p)});
      const double saturation = most == 0 ? 0.0 : double(most - least) / most;
      weights[y * w + x] = static_cast<float>((1.0 - skin[y * w + x]) * smoothstep(0.14, 0.22, saturation));
    }
  blur(weights, w, h, 2);
  return weights;
}

// Moves a colour from `from` to `to` under the mask, keeping its shading: darker
// targets scale each channel, lighter ones scale the distance to white.
QImage recolourSkin(const QImage& img, const Weights& mask, QColor from, QColor to) {
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  const double f[3] = {double(from.red()), double(from.green()), double(from.blue())};
  const double t[3] = {double(to.red()), double(to.green()), double(to.blue())};
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const double w = mask[y * out.width() + x];
      if (w == 0.0) continue;
      const int c[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
      int n[3];
      for (int k = 0; k < 3; ++k) {
        const double moved = t[k] <= f[k] ? c[k] * t[k] / f[k] : 255.0 - (255.0 - c[k]) * (255.0 - t[k]) / (255.0 - f[k]);
        n[k] = std::clamp(static_cast<int>(std::lround(c[k] + w * (moved - c[k]))), 0, 255);
      }
      line[x] = qRgb(n[0], n[1], n[2]);
    }
  }
  return out;
}

// The backdrop: what can be reached from the top edge, and from the sides above the
// eyes, through colours close to the backdrop's own, widened by a few pixels so that
// the backdrop's blend into the hair's edge belongs to it; soft-edged.
Weights backdropMask(const QImage& img, const Face& f) {
  const int w = img.width(), h = img.height();
  // The backdrop's colour: the median of the top row's middle half.
  std::vector<QRgb> top;
  for (int x = w / 4; x < 3 * w / 4; ++x) top.push_back(img.pixel(x, 0));
  const QColor backdrop = medianColour(top);
  const int bg[3] = {backdrop.red(), backdrop.green(), backdrop.blue()};
  const auto near = [&](int x, int y) {
    const QRgb p = img.pixel(x, y);
    return std::hypot(std::hypot(qRed(p) - bg[0], qGreen(p) - bg[1]), qBlue(p) - bg[2]) < 42.0;
  };
  const int seedsDown = static_cast<int>(std::max(f.eyeL.y(), f.eyeR.y()) + 0.6 * f.eyes);
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  std::vector<std::pair<int, int>> todo;
  const auto push = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h || seen[y * w + x] || !near(x, y)) return;
    seen[y * w + x] = 1;
    todo.emplace_back(x, y);
  };
  for (int x = 0; x < w; ++x) push(x, 0);
  for (int y = 0; y <= std::min(seedsDown, h - 1); ++y) {
    push(0, y);
    push(w - 1, y);
  }
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    push(x + 1, y);
    push(x - 1, y);
    push(x, y + 1);
    push(x, y - 1);
  }
  Weights mask(seen.begin(), seen.end());
  blur(mask, w, h, 2);
  for (float& m : mask) m = m > 0.15f ? 1.0f : m / 0.15f;
  blur(mask, w, h, 1);
  return mask;
}

// The backdrop darkened to near black with a soft edge, its texture kept.
QImage darkenBackdrop(const QImage& img, const Face& f) {
  const int w = img.width(), h = img.height();
  const Weights mask = backdropMask(img, f);
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double k = 1.0 - 0.88 * mask[y * w + x];
      line[x] = qRgb(static_cast<int>(qRed(line[x]) * k), static_cast<int>(qGreen(line[x]) * k),
                     static_cast<int>(qBlue(line[x]) * k));
    }
  }
  return out;
}

// Turns the head by `degrees` about a vertical axis: the face is taken as a cylinder
// as wide as the jaw (a little more), its features rotate over it and its outline
// stays; beyond the cylinder and above and below the head the shift fades out.
QImage turnHead(const QImage& img, const Face& f, double degrees) {
  const double alpha = degrees * M_PI / 180.0;
  const double cx = (f.parts[0].x() + f.parts[16].x()) / 2.0;
  const double R = 0.6 * std::abs(f.parts[16].x() - f.parts[0].x());
  const double top = std::min(f.eyeL.y(), f.eyeR.y()) - 1.8 * f.eyes, bottom = f.chin.y() + 0.4 * f.eyes;
  const double fade = 0.6 * f.eyes;
  // Where the source column of an output offset dx lies, on the cylinder.
  const auto shift = [&](double dx) {
    const double clampDx = std::clamp(dx, -R, R);
    const double moved = R * std::sin(std::asin(clampDx / R) - alpha) - clampDx;
    const double beyond = std::abs(dx) - R;
    return beyond <= 0.0 ? moved : moved * std::max(0.0, 1.0 - beyond / R);
  };
  QImage src = img.convertToFormat(QImage::Format_RGB32);
  QImage out(src.size(), QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y) {
    const double wy = y < top ? std::max(0.0, 1.0 - (top - y) / fade) : y > bottom ? std::max(0.0, 1.0 - (y - bottom) / fade) : 1.0;
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      const double sx = std::clamp(x + wy * shift(x - cx), 0.0, src.width() - 1.0);
      const int x0 = static_cast<int>(sx);
      const int x1 = std::min(x0 + 1, src.width() - 1);
      const double t = sx - x0;
      const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + t * (b - a))); };
      line[x] = qRgb(mix(qRed(in[x0]), qRed(in[x1])), mix(qGreen(in[x0]), qGreen(in[x1])), mix(qBlue(in[x0]), qBlue(in[x1])));
    }
  }
  return out;
}

// --- Mouths and skins for the make-up and the blend: an open smile, dark ruddy skin ---

// The mouth's own frame: s across (from the picture's left corner to the right one),
// t down, from the middle between the lips.
struct MouthFrame {
  QPointF origin, across, down;
  double halfWidth = 0;  // half the distance between the corners
  explicit MouthFrame(const Face& f) {
    origin = (f.parts[62] + f.parts[66]) / 2.0;
    const QPointF b = f.parts[54] - f.parts[48];
    halfWidth = std::hypot(b.x(), b.y()) / 2.0;
    across = b / (2.0 * halfWidth);
    down = QPointF(-across.y(), across.x());
  }
  double s(QPointF p) const { return QPointF::dotProduct(p - origin, across); }
  double t(QPointF p) const { return QPointF::dotProduct(p - origin, down); }
  QPointF at(double ps, double pt) const { return origin + ps * across + pt * down; }
};

// Where the lips part, as t of s: the upper lip's inner edge (points 60 ... 64), held
// level beyond its corners.
double partingLine(const Face& f, const MouthFrame& m, double ps) {
  std::vector<QPointF> line;
  for (int i = 60; i <= 64; ++i) line.emplace_back(m.s(f.parts[i]), m.t(f.parts[i]));
  std::sort(line.begin(), line.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
  if (ps <= line.front().x()) return line.front().y();
  for (size_t i = 1; i < line.size(); ++i)
    if (ps <= line[i].x()) {
      const double u = (ps - line[i - 1].x()) / std::max(1e-6, line[i].x() - line[i - 1].x());
      return line[i - 1].y() + u * (line[i].y() - line[i - 1].y());
    }
  return line.back().y();
}

// The inside of an open smile at (u, v): u across the opening (-1 ... 1 corner to
// corner), v down it (0 under the upper lip, 1 on the lower). An arch of upper teeth,
// each narrower towards the corners as the arch turns away, with rounded edges and
// dark seams, the lower teeth's tops in shadow below them, and the dark mouth behind.
QRgb smileInside(double u, double v) {
  const double arch = std::asin(std::clamp(u / 1.05, -1.0, 1.0));  // angle round the arch
  const double turn = std::cos(arch);                               // 1 facing, 0 at the side
  const QColor mouth(58, 26, 28), enamel(234, 216, 186);
  // Seams between the teeth on the arch: the front two widest.
  static const double seams[] = {0.0, 0.27, 0.47, 0.65, 0.82, 0.98, 1.14, 1.3, 1.46, 1.62};
  const double a = std::abs(arch);
  int i = 0;
  while (i + 2 < int(std::size(seams)) && a > seams[i + 1]) ++i;
  const double across = (a - seams[i]) / (seams[i + 1] - seams[i]);  // 0 ... 1 across a tooth
  const double seam = std::abs(across - 0.5) * 2.0;                   // 1 at a seam
  double r = mouth.red(), g = mouth.green(), b = mouth.blue();
  const double round = 1.0 - std::sqrt(std::max(0.0, 1.0 - seam * seam));  // rounded tips
  const double upperEdge = (i == 0 ? 0.64 : 0.6 - 0.03 * i) + 0.07 * round;
  const double lowerEdge = 0.84 + 0.025 * round;
  double shade = 0.0;
  if (v < upperEdge) shade = 0.8 + 0.2 * std::min(1.0, v / 0.3);  // the upper lip's shadow
  else if (v > lowerEdge) shade = 0.62;
  if (shade > 0.0) {
    const double seamShade = 1.0 - 0.3 * smoothstep(0.7, 1.0, seam);
    const double sideShade = 0.4 + 0.6 * std::pow(turn, 0.9);
    const double f = shade * seamShade * sideShade;
    r = enamel.red() * f + mouth.red() * (1.0 - f);
    g = enamel.green() * f + mouth.green() * (1.0 - f);
    b = enamel.blue() * f + mouth.blue() * (1.0 - f);
  }
  // The corners of the mouth lie in shadow.
  const double corner = 1.0 - 0.7 * smoothstep(0.68, 1.0, std::abs(u));
  return qRgb(std::clamp(static_cast<int>(r * corner), 0, 255), std::clamp(static_cast<int>(g * corner), 0, 255),
              std::clamp(static_cast<int>(b * corner), 0, 255));
}

// A photo's grain: a repeatable value in -1 ... 1 per pixel.
double valueNoiseOf(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xffffu) / 32767.5 - 1.0;
}

// Opens the mouth into a wide smile showing the teeth: the lips part along the line
// where they meet, the upper lip lifting a little and the lower lip and chin dropping,
// the mouth widened, and the opening painted with teeth (sampled 4 x 4 over a little
// more than a pixel, as soft as the photo, with its grain).
QImage openSmile(const QImage& img, const Face& f) {
  const MouthFrame m(f);
  const double lift = 0.08 * f.eyes, drop = 0.24 * f.eyes;  // at the middle of the mouth
  const double reachUp = 0.35 * f.eyes, reachDown = 1.4 * f.eyes;
  const double widen = 0.12;
  const auto open = [&](double ps) {  // the opening's profile across, 1 in the middle
    const double x = ps / (1.02 * m.halfWidth);
    return std::pow(std::max(0.0, 1.0 - x * x), 0.6);
  };
  const QImage src = img.convertToFormat(QImage::Format_RGB32);
  const auto sample = [&](QPointF p) {  // bilinear
    const double x = std::clamp(p.x(), 0.0, src.width() - 1.001), y = std::clamp(p.y(), 0.0, src.height() - 1.001);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const double fx = x - x0, fy = y - y0;
    double c[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const QRgb q = src.pixel(x0 + (k & 1), y0 + (k >> 1));
      const double w = ((k & 1) ? fx : 1.0 - fx) * ((k >> 1) ? fy : 1.0 - fy);
      c[0] += w * qRed(q), c[1] += w * qGreen(q), c[2] += w * qBlue(q);
    }
    return std::array<double, 3>{c[0], c[1], c[2]};
  };
  // Where an output point comes from, or the opening's (u, v) when it lies in it.
  const auto source = [&](QPointF p, bool& inside, double& u, double& v) {
    const double ps = m.s(p), pt = m.t(p);
    const double bump = std::exp(-std::pow(ps / (1.7 * m.halfWidth), 2.0) - std::pow(pt / (1.2 * m.halfWidth), 2.0));
    const double ss = ps / (1.0 + widen * bump);
    const double line = partingLine(f, m, ss), o = open(ss);
    const double top = line - lift * o, bottom = line + drop * o;
    double st = pt;
    inside = false;
    if (pt < line) st = pt + lift * o * (1.0 - smoothstep(0.0, reachUp, line - pt));
    else st = pt - drop * o * (1.0 - smoothstep(0.0, reachDown, pt - line));
    if (o > 0.0 && ((pt < line && st > line) || (pt >= line && st < line))) {
      inside = true;
      u = ss / (1.02 * m.halfWidth);
      v = std::clamp((pt - top) / std::max(1e-6, bottom - top), 0.0, 1.0);
    }
    return m.at(ss, st);
  };
  QImage out = src;
  const double reach = 1.9 * m.halfWidth + reachDown;
  const QRectF box = QRectF(m.origin - QPointF(reach, reach), m.origin + QPointF(reach, reach)) & QRectF(src.rect());
  for (int y = static_cast<int>(box.top()); y < static_cast<int>(box.bottom()); ++y)
    for (int x = static_cast<int>(box.left()); x < static_cast<int>(box.right()); ++x) {
      double c[3] = {0, 0, 0};
      for (int k = 0; k < 16; ++k) {
        const QPointF p(x + 0.5 + ((k % 4 + 0.5) / 4.0 - 0.5) * 1.6, y + 0.5 + ((k / 4 + 0.5) / 4.0 - 0.5) * 1.6);
        bool inside = false;
        double u = 0, v = 0;
        const QPointF from = source(p, inside, u, v);
        if (inside) {
          const QRgb q = smileInside(u, v);
          const double noise = 5.0 * valueNoiseOf(x, y);
          c[0] += qRed(q) + noise, c[1] += qGreen(q) + noise, c[2] += qBlue(q) + noise;
        } else {
          const auto q = sample(from - QPointF(0.5, 0.5));
          c[0] += q[0], c[1] += q[1], c[2] += q[2];
        }
      }
      out.setPixel(x, y, qRgb(static_cast<int>(std::lround(c[0] / 16)), static_cast<int>(std::lround(c[1] / 16)),
                              static_cast<int>(std::lround(c[2] / 16))));
    }
  return out;
}

// A dark ruddy skin, darker than "-ruddy"'s.
const QColor deepRuddy(84, 38, 32);

// The portraits for the make-up's mouth and the blend's colour, from one bundled
// portrait: "-ruddy", the skin a dark ruddy brown (the astronaut's hair darkened with
// it); "-smile", the mouth opened into a wide smile showing the teeth.
std::vector<std::pair<QString, QImage>> mouthAndSkinCases(const QString& base, const QImage& portrait,
                                                          const QImage& hairDone, const Face& f, const Weights& mask,
                                                          QColor skin) {
  const QColor ruddy(112, 50, 44);
  std::vector<std::pair<QString, QImage>> cases;
  cases.emplace_back(base + QStringLiteral("-ruddy"), recolourSkin(hairDone, mask, skin, ruddy));
  if (base == QLatin1String("grace_hopper")) {
    cases.emplace_back(base + QStringLiteral("-smile"), openSmile(portrait, f));
    cases.emplace_back(base + QStringLiteral("-deepruddy-smile"), openSmile(recolourSkin(portrait, mask, skin, deepRuddy), f));
  }
  return cases;
}

// --- Heads for the baldness filter: a black fringe, tight curls, a cap, a bald head ---

// A repeatable value in -1 ... 1 for a lattice point.
double latticeValue(int x, int y, unsigned seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xffffffu) / double(0x7fffff) - 1.0;
}

// Smooth noise in -1 ... 1: lattice values `cellX` by `cellY` pixels apart, eased between.
double valueNoise(double x, double y, double cellX, double cellY, unsigned seed) {
  const double gx = x / cellX, gy = y / cellY;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  const double fx = smoothstep(0.0, 1.0, gx - ix), fy = smoothstep(0.0, 1.0, gy - iy);
  const double top = latticeValue(ix, iy, seed) + fx * (latticeValue(ix + 1, iy, seed) - latticeValue(ix, iy, seed));
  const double bottom =
      latticeValue(ix, iy + 1, seed) + fx * (latticeValue(ix + 1, iy + 1, seed) - latticeValue(ix, iy + 1, seed));
  return top + fy * (bottom - top);
}

// A pixel moved a share `a` of the way to the colour (r, g, b).
QRgb towards(QRgb was, double a, double r, double g, double b) {
  const auto mix = [a](int from, double to) { return std::clamp(static_cast<int>(std::lround(from + a * (to - from))), 0, 255); };
  return qRgb(mix(qRed(was), r), mix(qGreen(was), g), mix(qBlue(was), b));
}

// A pixel darkened by the factor k.
QRgb darkened(QRgb was, double k) {
  return qRgb(static_cast<int>(qRed(was) * k), static_cast<int>(qGreen(was) * k), static_cast<int>(qBlue(was) * k));
}

// The head in the face's own frame: s across (from the left eye to the right), t down
// (towards the mouth), both from the middle between the eyes. The skull is an ellipse
// centred between the outline's ears on the eye line, a little wider than the outline
// there, reaching as far above the eyes as the chin lies below them; below the eye
// line it narrows into the face's outline.
struct Head {
  QPointF middle, across, down;
  double d = 0;          // eye distance
  double centre = 0;     // s of the skull's middle
  double halfWidth = 0;  // the skull's half width at the eye line
  double crown = 0;      // how far above the eye line the skull reaches
  double browTop = 0;    // t of the brows' top (negative: above the eyes)

  explicit Head(const Face& f) {
    middle = (f.eyeL + f.eyeR) / 2.0;
    const QPointF b = f.eyeR - f.eyeL;
    d = f.eyes;
    across = b / d;
    down = QPointF(-across.y(), across.x());
    centre = (s(f.parts[0]) + s(f.parts[16])) / 2.0;
    halfWidth = 1.12 * std::abs(s(f.parts[16]) - s(f.parts[0])) / 2.0;
    crown = 0.88 * t(f.chin);
    browTop = 0.0;
    for (int i = 17; i <= 26; ++i) browTop = std::min(browTop, t(f.parts[i]));
  }
  double s(QPointF p) const { return QPointF::dotProduct(p - middle, across); }
  // Hair and scalp reach down beside the face to about the ears' middle.
  double besideFace(double pt) const { return 1.0 - smoothstep(0.3 * d, 0.8 * d, pt); }
  double t(QPointF p) const { return QPointF::dotProduct(p - middle, down); }
  // How far (s, t) lies inside the skull: below 1 inside, 1 on its outline.
  double skull(double ps, double pt) const {
    const double x = (ps - centre) / halfWidth;
    const double y = pt <= 0.0 ? pt / crown : pt / (0.6 * d);
    return std::hypot(x, y);
  }
};

// Calls paint(pixel, index, x, y, s, t) for every pixel of `out` (32 bits a pixel),
// with the pixel's place in the head's frame.
template <class Paint>
void paintHead(QImage& out, const Head& head, Paint paint) {
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QPointF p(x + 0.5, y + 0.5);
      paint(line[x], static_cast<size_t>(y) * out.width() + x, x, y, head.s(p), head.t(p));
    }
  }
}

// How much each pixel is the head (the skull, above the jaw's top, and the face's own
// region), with a soft edge of about a pixel.
Weights headWeights(const QImage& img, const Face& f, const Head& head, double scale = 1.0) {
  const int w = img.width(), h = img.height();
  const QImage face = regionPicture(img.size(), f);
  Weights weights(static_cast<size_t>(w) * h);
  const double edge = 1.0 / (scale * head.halfWidth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QPointF p(x + 0.5, y + 0.5);
      const double pt = head.t(p);
      double inside = 0.0;
      if (pt < 0.6 * head.d) inside = 1.0 - smoothstep(1.0 - edge, 1.0 + edge, head.skull(head.s(p), pt) / scale);
      weights[y * w + x] = static_cast<float>(std::max(inside, face.constScanLine(y)[x] / 255.0));
    }
  return weights;
}

// Takes the hair off around the head: inside a zone over the head and beside it, what
// is neither the head nor the face is painted over with the backdrop, estimated per
// row from the pixels just outside the zone, with a faint mottle.
QImage clearHair(const QImage& img, const Head& head, const Weights& headW) {
  const int w = img.width(), h = img.height();
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  const auto inZone = [&](int x, int y) {
    const QPointF p(x + 0.5, y + 0.5);
    const double pt = head.t(p);
    const double top = -(head.crown + 0.9 * head.d), bottom = 0.7 * head.d;
    const double zx = (head.s(p) - head.centre) / (head.halfWidth + 1.0 * head.d);
    const double zy = (pt - (top + bottom) / 2.0) / ((bottom - top) / 2.0);
    return std::hypot(zx, zy) < 1.0;
  };
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    int x = 0;
    while (x < w) {
      if (!inZone(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < w && inZone(end, y)) ++end;
      // The backdrop on either side: a few pixels a little way out.
      const auto sample = [&](int from, int step) {
        int r = 0, g = 0, b = 0, n = 0;
        for (int k = 2; k < 6; ++k) {
          const int sx = from + step * k;
          if (sx < 0 || sx >= w) continue;
          const QRgb q = img.pixel(sx, y);
          r += qRed(q), g += qGreen(q), b += qBlue(q), ++n;
        }
        return n == 0 ? QColor() : QColor(r / n, g / n, b / n);
      };
      QColor left = sample(x, -1), right = sample(end - 1, 1);
      if (!left.isValid()) left = right;
      if (!right.isValid()) right = left;
      for (int k = x; k < end; ++k) {
        const double a = 1.0 - headW[y * w + k];
        if (a <= 0.0 || !left.isValid()) continue;
        const double u = end - x > 1 ? double(k - x) / (end - 1 - x) : 0.0;
        const double mottle = 4.0 * valueNoise(k, y, 9.0, 9.0, 71);
        const double c[3] = {left.red() + u * (right.red() - left.red()) + mottle,
                             left.green() + u * (right.green() - left.green()) + mottle,
                             left.blue() + u * (right.blue() - left.blue()) + mottle};
        line[k] = towards(line[k], a, c[0], c[1], c[2]);
      }
      x = end;
    }
  }
  return out;
}

// A head made ready for new hair (or none): its frame, how much each pixel is the head
// (the skull grown by `scale` for the hair's volume) and the picture with the old hair
// taken off around it.
struct Restyled {
  Restyled(const QImage& img, const Face& f, double scale)
      : head(f), headW(headWeights(img, f, head, scale)), out(clearHair(img, head, headW)) {}
  Head head;
  Weights headW;
  QImage out;
};

// The forehead's own colour: the median of the skin between the brows, which no hair
// covers.
QColor foreheadColour(const QImage& img, const Head& head, const Weights& skin) {
  std::vector<QRgb> pixels;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QPointF p(x + 0.5, y + 0.5);
      const double ps = head.s(p) - head.centre, pt = head.t(p);
      if (std::abs(ps) < 0.15 * head.d && pt > head.browTop && pt < head.browTop + 0.25 * head.d &&
          skin[y * img.width() + x] > 0.8f)
        pixels.push_back(img.pixel(x, y));
    }
  return medianColour(pixels);
}

// A bald head: the skull above and beside the face becomes skin of the forehead's
// colour, lit from above and a little from the right, with a faint shine and the
// mottle of skin; around it the backdrop. `scalp` receives how much each pixel is the
// painted scalp.
QImage baldHead(const QImage& img, const Face& f, const Weights& skin, Weights* scalp) {
  Restyled r(img, f, 1.0);
  const Head& head = r.head;
  const Weights& headW = r.headW;
  QImage& out = r.out;
  const QColor forehead = foreheadColour(img, head, skin);
  const int w = img.width(), h = img.height();
  scalp->assign(static_cast<size_t>(w) * h, 0.0f);
  // Light on the dome, relative to where it meets the forehead.
  const auto light = [&](double ps, double pt) {
    const double x = std::clamp((ps - head.centre) / head.halfWidth, -1.0, 1.0);
    const double y = std::clamp(-pt / head.crown, 0.0, 1.0);
    const double z = std::sqrt(std::max(0.0, 1.0 - x * x - y * y));
    const double lx = 0.25, ly = 0.6, lz = 0.76;
    const double diffuse = std::max(0.0, x * lx + y * ly + z * lz);
    const double shine = 0.08 * std::exp(-(std::pow(x - 0.2, 2) + std::pow(y - 0.6, 2)) / (2 * 0.15 * 0.15));
    return 0.7 + 0.35 * diffuse + shine;
  };
  const double hairline = head.browTop - 0.06 * head.d;
  const double join = light(head.centre, hairline);
  paintHead(out, head, [&](QRgb& px, size_t i, int x, int y, double ps, double pt) {
      // Skin over the head down to a hairline above the brows, and beside the face
      // where its skin is not; the face keeps its own.
      const double over = 1.0 - smoothstep(hairline - 0.1 * head.d, hairline, pt);
      const double a = headW[i] * std::max(over, 1.0 - smoothstep(0.3, 0.9, skin[i])) * head.besideFace(pt);
      if (a <= 0.0) return;
      (*scalp)[i] = static_cast<float>(a);
      const double k = light(ps, pt) / join * (1.0 + 0.03 * valueNoise(x, y, 3.0, 3.0, 5) + 0.02 * valueNoise(x, y, 1.0, 1.0, 6));
      px = towards(px, a, forehead.red() * k, forehead.green() * k, forehead.blue() * k);
  });
  return out;
}

// How much each pixel is an eye (its outline grown by a little): what is not skin
// there is the eye's white and iris, never hair.
Weights eyes(QSize size, const Face& f) {
  QImage open(size, QImage::Format_Grayscale8);
  open.fill(0);
  {
    QPainter p(&open);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, std::max(2.0, 0.06 * f.eyes)));
    p.setBrush(Qt::white);
    for (int from : {36, 42}) {
      QPolygonF outline;
      for (int i = from; i < from + 6; ++i) outline << f.parts[i];
      p.drawPolygon(outline);
    }
  }
  Weights w(static_cast<size_t>(size.width()) * size.height());
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) w[y * size.width() + x] = open.constScanLine(y)[x] / 255.0f;
  return w;
}

// Straight black hair with a fringe cut straight across the forehead just above the
// brows: strands a pixel or two wide running down the head, a sheen where the hair
// curves, the fringe's ends a little uneven and a faint shadow under it.
QImage blackFringe(const QImage& img, const Face& f, const Weights& skin) {
  Restyled r(img, f, 1.04);
  const Head& head = r.head;
  const Weights& headW = r.headW;
  QImage& out = r.out;
  const double reach = 0.88 * head.halfWidth;
  const Weights eye = eyes(img.size(), f);
  const auto edge = [&](double ps) {
    const double x = (ps - head.centre) / reach;
    return head.browTop - 0.08 * head.d + 0.35 * head.d * std::pow(std::abs(x), 4) +
           0.04 * head.d * valueNoise(ps, 0.0, 1.3, 1.0, 31);
  };
  paintHead(out, head, [&](QRgb& px, size_t i, int, int, double ps, double pt) {
      const bool overForehead = std::abs(ps - head.centre) < reach;
      const double fringe = overForehead ? 1.0 - smoothstep(edge(ps) - 0.6, edge(ps) + 0.6, pt) : 0.0;
      // Hair: the head where the face's skin is not, and the fringe over the forehead.
      const double a = headW[i] * std::max((1.0 - skin[i]) * (1.0 - eye[i]), fringe) * head.besideFace(pt);
      const QRgb was = px;
      if (a <= 0.0) {
        // A faint shadow on the forehead under the fringe.
        if (overForehead && pt > edge(ps) && pt < edge(ps) + 0.15 * head.d) {
          const double k = 1.0 - 0.3 * std::exp(-(pt - edge(ps)) / (0.04 * head.d));
          px = darkened(was, k);
        }
        return;
      }
      const double wave = ps + 0.8 * std::sin(pt / 6.0);
      const double strand = 0.6 * valueNoise(wave, pt, 1.2, 30.0, 11) + 0.4 * valueNoise(wave, pt, 3.0, 40.0, 12);
      const double sheenAt = std::min(edge(ps) - 0.45 * head.d, -0.55 * head.crown);
      const double sheen = 34.0 * std::exp(-std::pow((pt - sheenAt) / (0.18 * head.d), 2)) *
                           (0.55 + 0.45 * valueNoise(wave, pt, 1.6, 12.0, 13));
      const double rim = 1.0 - 0.3 * smoothstep(0.8, 1.0, head.skull(ps, std::min(pt, 0.0)));
      const double L = (24.0 + 13.0 * strand + sheen) * rim;
      px = towards(was, a, L, 0.9 * L, 0.93 * L);
  });
  return out;
}

// Tight dark curls over the head down to a hairline on the upper forehead: small
// rings lit from the upper left, with deep shade between them and a bumpy outline.
QImage tightCurls(const QImage& img, const Face& f, const Weights& skin) {
  Restyled r(img, f, 1.12);
  const Head& head = r.head;
  QImage& out = r.out;
  const double cell = std::max(3.0, 0.09 * head.d);
  const Weights eye = eyes(img.size(), f);
  const double hairline = head.browTop - 0.2 * head.d;
  paintHead(out, head, [&](QRgb& px, size_t i, int x, int y, double ps, double pt) {
      const double line0 = hairline + 0.3 * head.d * std::pow((ps - head.centre) / head.halfWidth, 2);
      const double bump = 0.05 * valueNoise(x, y, 3.0, 3.0, 21);
      const double inside = 1.0 - smoothstep(1.0 - 0.03, 1.0 + 0.03, head.skull(ps, pt) / 1.12 + bump);
      const double a = std::max(inside * (1.0 - skin[i]) * (1.0 - eye[i]), inside * (1.0 - smoothstep(line0 - 0.6, line0 + 0.6, pt))) *
                       head.besideFace(pt);
      if (a <= 0.0) return;
      // The brightest ring among the curls of the neighbouring cells, on two grids of
      // different sizes so that no rows show.
      double ring = 0.0;
      for (int layer = 0; layer < 2; ++layer) {
        const double size = layer == 0 ? cell : 1.37 * cell;
        const unsigned seed = 41 + 10 * layer;
        const int cx = static_cast<int>(std::floor(x / size)), cy = static_cast<int>(std::floor(y / size));
        for (int j = cy - 1; j <= cy + 1; ++j)
          for (int k = cx - 1; k <= cx + 1; ++k) {
            const double ox = (k + 0.5 + 0.45 * latticeValue(k, j, seed)) * size;
            const double oy = (j + 0.5 + 0.45 * latticeValue(k, j, seed + 1)) * size;
            const double rc = 0.6 * size * (1.0 + 0.25 * latticeValue(k, j, seed + 2));
            const double r = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
            const double lit = 0.5 + 0.5 * std::cos(std::atan2(y + 0.5 - oy, x + 0.5 - ox) + 2.36 + latticeValue(k, j, seed + 3));
            ring = std::max(ring, std::exp(-std::pow((r - 0.55 * rc) / (0.3 * rc), 2)) * lit);
          }
      }
      const double rim = 1.0 - 0.35 * smoothstep(0.85, 1.1, head.skull(ps, std::min(pt, 0.0)));
      const double c[3] = {(16.0 + 44.0 * ring) * rim, (11.0 + 30.0 * ring) * rim, (9.0 + 23.0 * ring) * rim};
      px = towards(px, a, c[0], c[1], c[2]);
  });
  return out;
}

// A cap on the hair: a crown of six panels of smooth cloth with a button on top, and a
// stiff visor across the upper forehead that casts a shadow below it. `cloth` scales
// the cloth's lightness per channel (black cloth is {1, 1, 1.15}).
QImage cap(const QImage& img, const Face& f, std::array<double, 3> cloth) {
  const Head head(f);
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  const double band = head.browTop - 0.45 * head.d;   // where the crown meets the visor
  const double visorReach = 0.95 * head.halfWidth;
  const auto visorEdge = [&](double ps) {
    const double x = (ps - head.centre) / visorReach;
    return head.browTop - 0.1 * head.d + 0.3 * head.d * (1.0 - std::sqrt(std::max(0.0, 1.0 - x * x)));
  };
  paintHead(out, head, [&](QRgb& px, size_t, int x, int y, double ps, double pt) {
      const double sx = (ps - head.centre) / (1.12 * head.halfWidth), sy = (pt - band) / (head.crown * 1.1 + band);
      const double crownShape = pt <= band ? std::hypot(sx, sy) : 2.0;
      const double crown = 1.0 - smoothstep(0.985, 1.015, crownShape);
      const bool underVisor = std::abs(ps - head.centre) < visorReach;
      const double visor = underVisor && pt > band - 1.0 ? 1.0 - smoothstep(visorEdge(ps) - 0.6, visorEdge(ps) + 0.6, pt) : 0.0;
      const QRgb was = px;
      double c[3];
      double a = 0.0;
      if (crown > 0.0) {
        a = crown;
        // Cloth shaded as a dome lit from above, seams between the panels, a button.
        const double light = 0.75 + 0.35 * (1.0 - crownShape * crownShape) * (0.6 - 0.4 * sy);
        const double angle = std::atan2(sx, -sy);
        const double seam = std::exp(-std::pow(std::sin(3.0 * angle) * crownShape * 20.0, 2)) * crownShape;
        const double button = std::hypot(sx, (sy + 1.0) * 2.5) < 0.06 ? 0.6 : 1.0;
        const double L = (34.0 * light - 10.0 * seam) * button + 1.5 * valueNoise(x, y, 1.0, 1.0, 51);
        c[0] = cloth[0] * L, c[1] = cloth[1] * L, c[2] = cloth[2] * L;
      } else if (visor > 0.0) {
        a = visor;
        const double stitch = std::exp(-std::pow((visorEdge(ps) - 0.12 * head.d - pt) / 0.5, 2));
        const double L = 26.0 + 10.0 * stitch + 1.5 * valueNoise(x, y, 1.0, 1.0, 52);
        c[0] = cloth[0] * L, c[1] = cloth[1] * L, c[2] = cloth[2] * L;
      } else {
        if (underVisor && pt > visorEdge(ps) && pt < visorEdge(ps) + 0.3 * head.d) {
          const double k = 1.0 - 0.45 * std::exp(-(pt - visorEdge(ps)) / (0.08 * head.d));
          px = darkened(was, k);
        }
        return;
      }
      px = towards(was, a, c[0], c[1], c[2]);
  });
  return out;
}

// A flash's shine on skin: soft whitish spots on the forehead, the top of the head,
// the nose and the cheekbones, as a bald head under a flash shows them.
QImage shine(const QImage& img, const Face& f) {
  const Head head(f);
  struct Spot {
    double s, t, rs, rt, strength;
  };
  const double d = head.d;
  const Spot spots[] = {{head.centre + 0.1 * d, head.browTop - 0.22 * d, 0.5 * d, 0.14 * d, 0.6},
                        {head.centre + 0.25 * d, -0.7 * head.crown, 0.35 * d, 0.3 * d, 0.45},
                        {0.0, 0.75 * d, 0.07 * d, 0.25 * d, 0.5},
                        {-0.55 * d, 0.55 * d, 0.2 * d, 0.1 * d, 0.3},
                        {0.55 * d, 0.55 * d, 0.2 * d, 0.1 * d, 0.3}};
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QPointF p(x + 0.5, y + 0.5);
      double k = 0.0;
      for (const Spot& spot : spots)
        k = std::max(k, spot.strength * std::exp(-(std::pow((head.s(p) - spot.s) / spot.rs, 2) + std::pow((head.t(p) - spot.t) / spot.rt, 2))));
      if (k < 0.004) continue;
      line[x] = towards(line[x], k, 255.0, 240.0, 222.0);
    }
  }
  return out;
}

// The portraits of the baldness filter, made from the astronaut: her hair as a black
// fringe, as tight dark curls and under a black cap; and her head bald with tanned
// skin that a flash makes shine, facing the camera and turned.
// The head bald, face and scalp tanned, with a flash's shine.
QImage tannedBald(const QImage& portrait, const Face& face, QColor skin, const Weights& skinW) {
  Weights scalp;
  const QImage bald = baldHead(portrait, face, skinW, &scalp);
  Weights all(skinW.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = std::max(skinW[i], scalp[i]);
  return shine(recolourSkin(bald, all, skin, QColor(170, 104, 66)), face);
}

std::vector<std::pair<QString, QImage>> headCases(const QString& base, const QImage& portrait, const Face& face,
                                                 QColor skin, const Weights& skinW) {
  std::vector<std::pair<QString, QImage>> made;
  made.emplace_back(base + QStringLiteral("-fringe"), blackFringe(portrait, face, skinW));
  made.emplace_back(base + QStringLiteral("-curls"), tightCurls(portrait, face, skinW));
  made.emplace_back(base + QStringLiteral("-cap"), cap(portrait, face, {1.0, 1.0, 1.15}));
  const QImage tanned = tannedBald(portrait, face, skin, skinW);
  made.emplace_back(base + QStringLiteral("-bald-tanned"), tanned);
  made.emplace_back(base + QStringLiteral("-bald-tanned-turned"), turnHead(tanned, face, 25.0));
  return made;
}

// A photo's grain: a fixed pseudo-random value per pixel and seed, about normal with
// a spread of 1 (the sum of four uniform values), so that a painted surface has the
// noise a camera gives it.
double grain(int x, int y, uint32_t seed) {
  uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<uint32_t>(y) * 0x85EBCA77u);
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    sum += (h & 0xFFFFu) / 65535.0;
  }
  return (sum - 2.0) / std::sqrt(4.0 / 12.0);
}

// A surface of one colour with a photo's grain of `spread` levels and, when `blotches`
// is above 0, broad soft patches of that many levels (a plaster wall, a cloth).
QImage surface(QSize size, QColor colour, double spread, double blotches, uint32_t seed) {
  const int w = size.width(), h = size.height();
  Weights patches(static_cast<size_t>(w) * h, 0.0f);
  if (blotches > 0.0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) patches[y * w + x] = static_cast<float>(grain(x, y, seed + 1));
    blur(patches, w, h, 12);
    float most = 1e-6f;
    for (float p : patches) most = std::max(most, std::abs(p));
    for (float& p : patches) p /= most;
  }
  QImage out(size, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double v = spread * grain(x, y, seed) + blotches * patches[y * w + x];
      const auto c = [v](int channel) { return std::clamp(static_cast<int>(std::lround(channel + v)), 0, 255); };
      line[x] = qRgb(c(colour.red()), c(colour.green()), c(colour.blue()));
    }
  }
  return out;
}

// `over` laid on `img` by the weight of each pixel.
QImage laid(const QImage& img, const QImage& over, const Weights& weight) {
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const QRgb* top = reinterpret_cast<const QRgb*>(over.constScanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const double k = weight[y * out.width() + x];
      if (k <= 0.0) continue;
      const auto mix = [k](int a, int b) { return static_cast<int>(std::lround(a + k * (b - a))); };
      line[x] = qRgb(mix(qRed(line[x]), qRed(top[x])), mix(qGreen(line[x]), qGreen(top[x])), mix(qBlue(line[x]), qBlue(top[x])));
    }
  }
  return out;
}

// The skull under the hair: an ellipse over the eyes, a little wider than the face at
// the ears, from 1.85 eye distances above the eyes to the chin.
struct Skull {
  QPointF centre;
  double rx, ry;
  double inside(double x, double y) const {
    const double dx = (x - centre.x()) / rx, dy = (y - centre.y()) / ry;
    return dx * dx + dy * dy;
  }
};

Skull skullOf(const Face& f) {
  const QPointF eyes = (f.eyeL + f.eyeR) / 2.0;
  return Skull{eyes - QPointF(0.0, 0.2 * f.eyes), 0.6 * std::abs(f.parts[16].x() - f.parts[0].x()), 1.65 * f.eyes};
}

// The head shaved: inside the skull, above the forehead (and wherever it is not the
// face's own skin) the hair becomes skin of the face's colour, lit from above on the
// left as a dome, with the skin's fine grain; the hair outside it, and the backdrop,
// become a dark warm backdrop with a camera's grain.
QImage shaveOnDarkWarmBackdrop(const QImage& img, const Face& f, const Weights& skin, QColor skinColour) {
  const int w = img.width(), h = img.height();
  const Skull skull = skullOf(f);
  // The hairline: a fifth of an eye distance above the brows (under a fringe).
  double brows = 0.0;
  for (int i = 17; i <= 26; ++i) brows += f.parts[i].y() / 10.0;
  const double hairline = brows - 0.2 * f.eyes;
  Weights backdrop = backdropMask(img, f);
  Weights dome(static_cast<size_t>(w) * h, 0.0f);
  QImage domeSkin(img.size(), QImage::Format_RGB32);
  domeSkin.fill(Qt::black);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(domeSkin.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (skull.inside(x, y) >= 1.0) {
        // Beside the skull, above the chin, what is not skin is hair: backdrop now.
        if (y < f.chin.y()) backdrop[i] = std::max(backdrop[i], static_cast<float>(1.0 - skin[i]));
        continue;
      }
      // A sphere's normal under the ellipse, lit from above on the left and the front.
      const double nx = (x - skull.centre.x()) / skull.rx, ny = (y - skull.centre.y()) / skull.ry;
      const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
      const double lit = std::max(0.0, (-0.3 * nx - 0.5 * ny + 0.8 * nz) / std::sqrt(0.98));
      const double shade = 0.72 + 0.34 * lit;
      const double g = 1.5 * grain(x, y, 7);
      const auto c = [&](int channel) { return std::clamp(static_cast<int>(std::lround(channel * shade + g)), 0, 255); };
      line[x] = qRgb(c(skinColour.red()), c(skinColour.green()), c(skinColour.blue()));
      const double aboveForehead = smoothstep(hairline, hairline - 0.1 * f.eyes, y);
      dome[i] = static_cast<float>(std::max(aboveForehead, 1.0 - skin[i]));
      backdrop[i] = 0.0f;
    }
  }
  blur(dome, w, h, 1);
  blur(backdrop, w, h, 1);
  const QImage wall = surface(img.size(), QColor(64, 44, 32), 2.5, 3.0, 11);
  return laid(laid(img, wall, backdrop), domeSkin, dome);
}

// A light plaster wall.
QImage lightWall(QSize size) { return surface(size, QColor(236, 232, 224), 2.0, 4.0, 21); }

// The backdrop replaced by a surface (soft-edged, the hair's edge kept).
QImage onBackdrop(const QImage& img, const Face& f, const QImage& wall) { return laid(img, wall, backdropMask(img, f)); }

// The hair at the sides of the face let down to the shoulders: each column of hair
// that reaches below the eyes is stretched from above the temples down to an eye
// distance below the chin, behind the face and the neck.
QImage letHairDown(const QImage& img, const Face& f, const Weights& skin, const Weights& hair) {
  const int w = img.width(), h = img.height();
  const QImage src = img.convertToFormat(QImage::Format_RGB32);
  // Where the softened weight spills past the stretched pixels it lays the picture on itself.
  QImage stretched = src;
  Weights weight(static_cast<size_t>(w) * h, 0.0f);
  const double eyes = (f.eyeL.y() + f.eyeR.y()) / 2.0;
  // From the hair's lighter strands over the temples, not only its shadowed ends.
  const double start = eyes - 0.8 * f.eyes;
  // Which columns fall, eased in and out over a few columns so the curtain has no
  // straight seam beside the hair that stays.
  std::vector<int> bottoms(w, -1);
  Weights falls(w, 0.0f);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y)
      if (hair[y * w + x] > 0.3f) bottoms[x] = y;
    falls[x] = bottoms[x] >= eyes + 0.1 * f.eyes ? 1.0f : 0.0f;
  }
  blur(falls, w, 1, std::max(1, static_cast<int>(0.05 * f.eyes)));
  for (int x = 0; x < w; ++x) {
    const int bottom = bottoms[x];
    if (bottom < start + 5.0 || falls[x] <= 0.0f) continue;
    // The ends fall unevenly, as hair does.
    const double end = std::min(h - 1.0, f.chin.y() + f.eyes * (1.0 + 0.12 * std::sin(x * 0.11)));
    const double k = (bottom - start) / (end - start);
    for (int y = static_cast<int>(start); y <= static_cast<int>(end); ++y) {
      const double sy = start + (y - start) * k;
      const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, h - 1);
      const double t = sy - y0;
      const QRgb a = src.pixel(x, y0), b = src.pixel(x, y1);
      const auto mix = [t](int u, int v) { return static_cast<int>(std::lround(u + t * (v - u))); };
      stretched.setPixel(x, y, qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b))));
      const double there = hair[y0 * w + x] + t * (hair[y1 * w + x] - hair[y0 * w + x]);
      weight[static_cast<size_t>(y) * w + x] =
          static_cast<float>(falls[x] * std::min(1.0, 1.5 * there) * (1.0 - skin[static_cast<size_t>(y) * w + x]));
    }
  }
  blur(weight, w, h, 1);
  return laid(img, stretched, weight);
}

// The portraits on which the ageing's white hair must stay on the hair, from the
// astronaut (`darkHaired` with her hair darkened): "-bald-warmbg", her head shaved on
// a dark warm backdrop; "-lightwall", a light wall behind her; "-darkhair-darkbg" and
// "-darkhair-warmbg", dark hair on a dark neutral or warm backdrop; "-longhair", her
// hair let down to the shoulders.
std::vector<std::pair<QString, QImage>> hairAndBackdropCases(const QString& base, const QImage& portrait,
                                                             const QImage& darkHaired, const Face& f,
                                                             const Weights& skin, QColor skinColour) {
  const Weights hair = hairMask(portrait, f, skin);
  const QSize size = portrait.size();
  return {
      {base + QStringLiteral("-bald-warmbg"), shaveOnDarkWarmBackdrop(portrait, f, skin, skinColour)},
      {base + QStringLiteral("-lightwall"), onBackdrop(portrait, f, lightWall(size))},
      {base + QStringLiteral("-darkhair-darkbg"), onBackdrop(darkHaired, f, surface(size, QColor(20, 19, 21), 2.0, 2.0, 31))},
      {base + QStringLiteral("-darkhair-warmbg"), onBackdrop(darkHaired, f, surface(size, QColor(40, 29, 22), 2.0, 2.0, 41))},
      {base + QStringLiteral("-longhair"), letHairDown(portrait, f, skin, hair)},
  };
}

// The hair around the face moved from its own median colour to `to`, its shading kept.
QImage hairRecoloured(const QImage& portrait, const Face& f, const Weights& skin, QColor to) {
  const Weights hair = hairMask(portrait, f, skin);
  std::vector<QRgb> hairPixels;
  for (int y = 0; y < portrait.height(); ++y)
    for (int x = 0; x < portrait.width(); ++x)
      if (hair[y * portrait.width() + x] > 0.5f) hairPixels.push_back(portrait.pixel(x, y));
  return recolourSkin(portrait, hair, medianColour(hairPixels), to);
}

// --- Combinations the effects were not tuned on: skins on other backdrops, other
// hats and hair, stubble, a strong side light ---

// Two or three days' stubble where a beard grows (over the upper lip, round the mouth,
// the chin and the jaw up to below the cheekbones): a faint blue-grey shadow on the
// skin and a fine dark dot at most hairs; the lips stay bare.
QImage stubble(const QImage& img, const Face& f) {
  const int w = img.width(), h = img.height();
  const double d = f.eyes;
  const double top = (f.parts[33].y() + f.parts[51].y()) / 2.0;
  QPolygonF beard;
  for (int i = 3; i <= 13; ++i) beard << f.parts[i];
  beard << QPointF(f.parts[35].x() + 0.12 * d, top) << QPointF(f.parts[31].x() - 0.12 * d, top);
  QPolygonF lips;
  for (int i = 48; i <= 59; ++i) lips << f.parts[i];
  QImage where(img.size(), QImage::Format_Grayscale8);
  where.fill(0);
  {
    QPainter p(&where);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(beard);
    p.setPen(QPen(Qt::black, std::max(2.0, 0.03 * d)));
    p.setBrush(Qt::black);
    p.drawPolygon(lips);
  }
  Weights weight(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) weight[y * w + x] = where.constScanLine(y)[x] / 255.0f;
  blur(weight, w, h, std::max(1, static_cast<int>(0.04 * d)));
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double a = weight[y * w + x];
      if (a <= 0.01) continue;
      QRgb px = towards(line[x], 0.22 * a, 62.0, 64.0, 72.0);
      if (latticeValue(x, y, 81) > 0.35) px = towards(px, a * (0.45 + 0.2 * latticeValue(x, y, 82)), 30.0, 26.0, 24.0);
      line[x] = px;
    }
  }
  return out;
}

// A strong light from the left: the face's left side brighter, its right side in deep
// shade, the change soft across the nose; the backdrop takes half of it.
QImage sideLight(const QImage& img, const Face& f) {
  const int w = img.width(), h = img.height();
  const double cx = (f.parts[0].x() + f.parts[16].x()) / 2.0, d = f.eyes;
  const Weights backdrop = backdropMask(img, f);
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double k = 0.3 + 0.95 * smoothstep(cx + 0.7 * d, cx - 0.5 * d, x);
      const double kk = k + 0.5 * backdrop[y * w + x] * (1.0 - k);
      const auto c = [kk](int channel) { return std::clamp(static_cast<int>(std::lround(channel * kk)), 0, 255); };
      line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
    }
  }
  return out;
}

// Skins, backdrops, hair and head coverings in combinations none of the other
// portraits has, from the astronaut ("deepSkin": her skin deep brown, her hair dark):
// deep skin on a light wall; pale skin on a black backdrop with a black fringe; a
// tanned bald head on a light wall; deep ruddy skin (her own smile shows her teeth);
// a black and a beige cap on a light wall; grey hair; stubble; a strong side light.
std::vector<std::pair<QString, QImage>> unseenCases(const QString& base, const QImage& portrait, const QImage& hairDone,
                                                    const QImage& deepSkin, const Face& f, const Weights& skin,
                                                    QColor skinColour) {
  const QSize size = portrait.size();
  const QImage wall = lightWall(size);
  // The backdrop is found on the fringe with the skin as it was (pale skin is as light
  // as the grey wall, and would be taken with it), then laid on the pale one; the hair
  // the fringe cleared away beside the face belongs to it.
  const QImage paleFringe =
      laid(blackFringe(recolourSkin(portrait, skin, skinColour, QColor(250, 222, 210)), f, skin),
           surface(size, QColor(9, 8, 10), 1.5, 1.0, 61), backdropMask(blackFringe(portrait, f, skin), f));
  const QImage onWall = onBackdrop(portrait, f, wall);
  return {
      {base + QStringLiteral("-deep-lightwall"), onBackdrop(deepSkin, f, wall)},
      {base + QStringLiteral("-pale-fringe-blackbg"), paleFringe},
      {base + QStringLiteral("-bald-tanned-lightwall"), onBackdrop(tannedBald(portrait, f, skinColour, skin), f, wall)},
      {base + QStringLiteral("-deepruddy"), recolourSkin(hairDone, skin, skinColour, deepRuddy)},
      {base + QStringLiteral("-cap-lightwall"), cap(onWall, f, {1.0, 1.0, 1.15})},
      {base + QStringLiteral("-beigecap-lightwall"), cap(onWall, f, {4.9, 4.4, 3.6})},
      {base + QStringLiteral("-greyhair"), hairRecoloured(portrait, f, skin, QColor(172, 170, 166))},
      {base + QStringLiteral("-stubble"), stubble(portrait, f)},
      {base + QStringLiteral("-sidelight"), sideLight(portrait, f)},
  };
}

int fail(const QString& what) {
  std::fprintf(stderr, "tarvek-portraitgen: %s\n", what.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // libpng's remarks on the sample's colour profile say nothing about the portraits.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Makes the test portraits on which the effects are looked at, from the two bundled portraits."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("Folder the portraits are written into (made when missing)."));
  parser.addPositionalArgument(QStringLiteral("RESOURCES"), QStringLiteral("The resources folder (default: the tree's own)."),
                               QStringLiteral("[RESOURCES]"));
  // Unknown options and a missing or extra argument end with the usage, never a folder
  // named after the option.
  parser.process(app);
  const QStringList args = parser.positionalArguments();
  if (args.isEmpty() || args.size() > 2) {
    std::fprintf(stderr, "tarvek-portraitgen: %s\n%s", args.isEmpty() ? "no OUTDIR given" : "too many arguments",
                 parser.helpText().toLocal8Bit().constData());
    return 1;
  }
  const QDir out(args.at(0));
  const QDir resources(args.value(1, QStringLiteral(TARVEK_RESOURCES_DIR)));
  if (!QDir().mkpath(out.path())) return fail(QStringLiteral("cannot make %1").arg(out.path()));

  // Skin tones: a medium brown, a deep brown, a pale one.
  const QColor brown(160, 100, 68), deep(92, 54, 38), pale(250, 222, 210);
  struct Made {
    QString name;
    QImage picture;
  };
  std::vector<Made> made;
  for (const char* file : {"astronaut.png", "grace_hopper.jpg"}) {
    const QImage portrait = QImage(resources.filePath(QStringLiteral("sample/") + QLatin1String(file)))
                                .convertToFormat(QImage::Format_RGB32);
    if (portrait.isNull()) return fail(QStringLiteral("cannot read sample/%1").arg(QLatin1String(file)));
    const std::optional<Face> face = measure(portrait);
    if (!face) return fail(QStringLiteral("no face in sample/%1").arg(QLatin1String(file)));
    const QString base = QFileInfo(QLatin1String(file)).completeBaseName();
    const QColor skin = skinReference(portrait, *face);
    const Weights mask = skinMask(portrait, *face, skin);
    made.push_back({base, portrait});
    // Dark skin comes with dark hair: the astronaut's light brown hair is darkened
    // with her skin (the admiral's stays white).
    const QImage hairDone =
        base == QLatin1String("astronaut") ? hairRecoloured(portrait, *face, mask, QColor(44, 32, 25)) : portrait;
    made.push_back({base + QStringLiteral("-brown"), recolourSkin(hairDone, mask, skin, brown)});
    const QImage deepSkin = recolourSkin(hairDone, mask, skin, deep);
    made.push_back({base + QStringLiteral("-deep"), deepSkin});
    made.push_back({base + QStringLiteral("-turned"), turnHead(portrait, *face, 25.0)});
    if (base == QLatin1String("astronaut")) {
      made.push_back({base + QStringLiteral("-pale"), recolourSkin(portrait, mask, skin, pale)});
      made.push_back({base + QStringLiteral("-darkbg"), darkenBackdrop(portrait, *face)});
      made.push_back({base + QStringLiteral("-deep-darkbg"), darkenBackdrop(deepSkin, *face)});
      for (auto& [name, picture] : headCases(base, portrait, *face, skin, mask)) made.push_back({name, picture});
      for (auto& [name, picture] : hairAndBackdropCases(base, portrait, hairDone, *face, mask, skin))
        made.push_back({name, picture});
    }
    for (auto& [name, picture] : mouthAndSkinCases(base, portrait, hairDone, *face, mask, skin)) made.push_back({name, picture});
    if (base == QLatin1String("astronaut"))
      for (auto& [name, picture] : unseenCases(base, portrait, hairDone, deepSkin, *face, mask, skin))
        made.push_back({name, picture});
    else
      made.push_back({base + QStringLiteral("-sidelight"), sideLight(portrait, *face)});
    std::printf("%s: skin (%d, %d, %d), eyes %.0f px apart\n", file, skin.red(), skin.green(), skin.blue(), face->eyes);
  }
  for (const Made& m : made) {
    const QString path = out.filePath(m.name + QStringLiteral(".png"));
    QImage picture = m.picture;
    picture.setColorSpace(QColorSpace());  // no profile: libpng warns of the portraits' own
    if (!picture.save(path, "PNG")) return fail(QStringLiteral("cannot write %1").arg(path));
    std::printf("wrote %s\n", path.toLocal8Bit().constData());
  }
  return 0;
}
