// Makes the test portraits on which the effects are looked at, from the two bundled
// public-domain portraits:
//   tarvek-portraitgen OUTDIR [RESOURCES]
// writes into OUTDIR, as PNG:
//   astronaut, grace_hopper           the portraits as they are
//   *-brown, *-deep, astronaut-pale   the skin (face, ears, neck) recoloured to a
//                                     medium brown, a deep brown or a paler tone inside
//                                     a soft skin mask, its shading kept; with brown and
//                                     deep skin the astronaut's hair turns dark brown
//   astronaut-darkbg, -deep-darkbg    the backdrop behind the head darkened to near black
//   *-turned                          the head turned by about 25 degrees (the face's
//                                     features rotated on a cylinder, the skull's
//                                     outline kept)
// The face is measured with dlib's detector and 68-point shape model; every step is
// deterministic, so the portraits can be remade at will and are not kept in the tree.
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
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

// How much each pixel is skin: inside the region, near the reference chroma and not
// much darker than it (hair, brows and pupils stay), blurred to a soft edge.
Weights skinMask(const QImage& img, const Face& f, QColor skin) {
  const int w = img.width(), h = img.height();
  QImage region(w, h, QImage::Format_Grayscale8);
  region.fill(0);
  {
    QPainter p(&region);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(skinRegion(f), Qt::white);
  }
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
// eyes, through colours close to the backdrop's own; darkened to near black with a
// soft edge, its texture kept.
QImage darkenBackdrop(const QImage& img, const Face& f) {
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
  // A few pixels more: the backdrop's blend into the hair's edge goes dark too.
  Weights mask(seen.begin(), seen.end());
  blur(mask, w, h, 2);
  for (float& m : mask) m = m > 0.15f ? 1.0f : m / 0.15f;
  blur(mask, w, h, 1);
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

int fail(const QString& what) {
  std::fprintf(stderr, "tarvek-portraitgen: %s\n", what.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // libpng's remarks on the sample's colour profile say nothing about the portraits.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
  if (app.arguments().size() < 2) return fail(QStringLiteral("usage: tarvek-portraitgen OUTDIR [RESOURCES]"));
  const QDir out(app.arguments().at(1));
  const QDir resources(app.arguments().value(2, QStringLiteral(TARVEK_RESOURCES_DIR)));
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
    QImage hairDone = portrait;
    if (base == QLatin1String("astronaut")) {
      const Weights hair = hairMask(portrait, *face, mask);
      std::vector<QRgb> hairPixels;
      for (int y = 0; y < portrait.height(); ++y)
        for (int x = 0; x < portrait.width(); ++x)
          if (hair[y * portrait.width() + x] > 0.5f) hairPixels.push_back(portrait.pixel(x, y));
      hairDone = recolourSkin(portrait, hair, medianColour(hairPixels), QColor(44, 32, 25));
    }
    made.push_back({base + QStringLiteral("-brown"), recolourSkin(hairDone, mask, skin, brown)});
    const QImage deepSkin = recolourSkin(hairDone, mask, skin, deep);
    made.push_back({base + QStringLiteral("-deep"), deepSkin});
    made.push_back({base + QStringLiteral("-turned"), turnHead(portrait, *face, 25.0)});
    if (base == QLatin1String("astronaut")) {
      made.push_back({base + QStringLiteral("-pale"), recolourSkin(portrait, mask, skin, pale)});
      made.push_back({base + QStringLiteral("-darkbg"), darkenBackdrop(portrait, *face)});
      made.push_back({base + QStringLiteral("-deep-darkbg"), darkenBackdrop(deepSkin, *face)});
    }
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
