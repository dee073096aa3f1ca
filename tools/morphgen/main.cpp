// Remakes the live morph definition: tarvek-morphgen OUTFILE writes transform.json,
// the fattening mesh of the live mode, drawn for a reference face in a 320 x 480
// frame (y down).
//
// The mesh is a set of rings around the lower face, all sampled at the same angles:
// the mesh-side copy of each ring is pushed outwards (most at the jaw and the lower
// cheeks, a little at the chin, hardly at the temples), the outermost ring stays put,
// and only the four frame corners sit on the frame's edge. The picture outside the
// outer ring is therefore drawn unchanged, and where the fitting collapses the face
// (no face tracked) both sides coincide and nothing is deformed.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kWidth = 320.0;
constexpr double kHeight = 480.0;
constexpr double kPi = 3.14159265358979323846;
const QPointF kCentre(160.0, 280.0);
constexpr int kAngles = 24;
// Peak outward push of the face contour, in reference pixels.
constexpr double kPush = 34.0;

struct Ring {
  double rx, ry;
  double gain;  // share of the contour's push
};
// Inner to outer; the third ring follows the cheeks and the jaw.
const std::array<Ring, 4> kRings = {{{40, 45, 0.3}, {78, 88, 0.7}, {112, 122, 1.0}, {150, 180, 0.0}}};

struct Marker {
  const char* name;
  double x, y;
};
const std::array<Marker, 8> kMarkers = {{{"eye left", 105, 205},
                                         {"eye right", 215, 205},
                                         {"mouth", 160, 310},
                                         {"chin", 160, 390},
                                         {"eyebrow left", 105, 178},
                                         {"eyebrow right", 215, 178},
                                         {"ear left", 48, 240},
                                         {"ear right", 272, 240}}};

// The contour's push at angle phi (radians, y down: pi/2 points at the chin).
QPointF push(double phi) {
  const double below = std::sin(phi);
  const double amount = below > 0.0 ? kPush * (0.15 + 0.85 * std::pow(below, 0.7))
                                    : kPush * 0.15 * std::cos(phi) * std::cos(phi);
  // Wider more than longer: the jaw spreads, the chin drops a little.
  return QPointF(amount * std::cos(phi), 0.75 * amount * std::sin(phi));
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

QJsonObject point(QPointF p) { return QJsonObject{{"x", round2(p.x())}, {"y", round2(p.y())}}; }

struct Mesh {
  std::vector<QPointF> src, dst;
  std::vector<std::array<int, 3>> triangles;

  int add(QPointF s, QPointF d) {
    src.push_back(s);
    dst.push_back(d);
    return static_cast<int>(src.size()) - 1;
  }
  // Stored counterclockwise on screen (y down), whatever order it is given in.
  void triangle(int a, int b, int c) {
    const QPointF u = src[b] - src[a], v = src[c] - src[a];
    if (u.x() * v.y() - u.y() * v.x() < 0.0) std::swap(b, c);
    triangles.push_back({a, b, c});
  }
};

double angleOf(QPointF p) {
  const double a = std::atan2(p.y() - kCentre.y(), p.x() - kCentre.x());
  return a < 0.0 ? a + 2.0 * kPi : a;
}

Mesh build() {
  Mesh mesh;
  // Corners first: they are pinned to the view's corners.
  const std::array<QPointF, 4> cornerPoints = {QPointF(0, 0), QPointF(kWidth, 0), QPointF(kWidth, kHeight),
                                               QPointF(0, kHeight)};
  std::array<int, 4> corners{};
  for (int i = 0; i < 4; ++i) corners[i] = mesh.add(cornerPoints[i], cornerPoints[i]);
  const int centre = mesh.add(kCentre, kCentre);
  std::vector<std::array<int, kAngles>> rings;
  for (const Ring& ring : kRings) {
    std::array<int, kAngles> ids{};
    for (int j = 0; j < kAngles; ++j) {
      const double phi = 2.0 * kPi * j / kAngles;
      const QPointF p = kCentre + QPointF(ring.rx * std::cos(phi), ring.ry * std::sin(phi));
      ids[j] = mesh.add(p, p + push(phi) * ring.gain);
    }
    rings.push_back(ids);
  }

  // Between the outer ring and the frame: each frame side fans from its two corners
  // over the ring points that lie in its angular sector.
  const std::array<int, kAngles>& outer = rings.back();
  std::array<int, 4> order = {0, 1, 2, 3};
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return angleOf(cornerPoints[a]) < angleOf(cornerPoints[b]); });
  std::array<std::vector<int>, 4> sides;
  for (int k = 0; k < 4; ++k) {
    const double from = angleOf(cornerPoints[order[k]]);
    double to = angleOf(cornerPoints[order[(k + 1) % 4]]);
    if (to < from) to += 2.0 * kPi;
    for (int step = 0; step < kAngles; ++step) {
      // Walk the ring from the sector's start, wrapping once.
      const int j = (static_cast<int>(std::ceil(from / (2.0 * kPi) * kAngles)) + step) % kAngles;
      double phi = 2.0 * kPi * j / kAngles;
      if (phi < from) phi += 2.0 * kPi;
      if (phi > from && phi < to) sides[k].push_back(outer[j]);
    }
  }
  for (int k = 0; k < 4; ++k) {
    const int here = corners[order[k]];
    const int next = corners[order[(k + 1) % 4]];
    const std::vector<int>& q = sides[k];
    const std::vector<int>& previous = sides[(k + 3) % 4];
    mesh.triangle(here, previous.back(), q.front());
    // Split at the ring point nearest the frame side: each corner then sees its
    // whole half of the arc.
    const QPointF side = cornerPoints[order[(k + 1) % 4]] - cornerPoints[order[k]];
    const QPointF outward(side.y(), -side.x());
    int mid = 0;
    for (int i = 1; i < static_cast<int>(q.size()); ++i) {
      const QPointF a = mesh.src[q[i]] - kCentre, b = mesh.src[q[mid]] - kCentre;
      if (a.x() * outward.x() + a.y() * outward.y() > b.x() * outward.x() + b.y() * outward.y()) mid = i;
    }
    for (int e = 0; e + 1 < static_cast<int>(q.size()); ++e) mesh.triangle(e < mid ? here : next, q[e], q[e + 1]);
    mesh.triangle(here, next, q[mid]);
  }
  // Ring to ring, outer first, so that the deformed inside is drawn last.
  for (int r = static_cast<int>(rings.size()) - 1; r > 0; --r) {
    for (int j = 0; j < kAngles; ++j) {
      const int k = (j + 1) % kAngles;
      mesh.triangle(rings[r][j], rings[r][k], rings[r - 1][k]);
      mesh.triangle(rings[r][j], rings[r - 1][k], rings[r - 1][j]);
    }
  }
  for (int j = 0; j < kAngles; ++j) mesh.triangle(centre, rings[0][j], rings[0][(j + 1) % kAngles]);
  return mesh;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: tarvek-morphgen OUTFILE\n");
    return 2;
  }
  const Mesh mesh = build();
  QJsonArray markers, src, dst, triangles;
  for (const Marker& m : kMarkers)
    markers.append(QJsonObject{{"markerName", m.name}, {"x", m.x}, {"y", m.y}});
  for (std::size_t i = 0; i < mesh.src.size(); ++i) {
    src.append(point(mesh.src[i]));
    dst.append(point(mesh.dst[i]));
  }
  for (const auto& t : mesh.triangles) triangles.append(QJsonObject{{"a", t[0]}, {"b", t[1]}, {"c", t[2]}});
  const QJsonObject fattening{{"enabled", true},
                              {"srcUserKeyPoints", markers},
                              {"srcTransformationKeyPoints", src},
                              {"dstTransformationKeyPoints", dst},
                              {"srcTriangles", triangles},
                              {"scaleX", "eyes"},
                              {"scaleY", "eyes-mouth"},
                              {"anchorX", "mideyes"},
                              {"anchorY", "mideyes"}};
  QSaveFile file(args.first());
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(QJsonArray{fattening}).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
    std::fprintf(stderr, "tarvek-morphgen: cannot write %s\n", qPrintable(args.first()));
    return 1;
  }
  std::printf("%s: %zu points, %zu triangles\n", qPrintable(args.first()), mesh.src.size(), mesh.triangles.size());
  return 0;
}
