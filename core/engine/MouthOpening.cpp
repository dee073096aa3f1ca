#include "core/engine/MouthOpening.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QTransform>

#include "core/engine/RawImage.h"
#include "core/engine/Utils.h"
#include "core/engine/VectorUtils.h"

namespace {

// The columns: this far to either side of the mouth marker, this far apart (in eye
// distances); each column is read this far towards the eyes and the chin.
constexpr float kHalfWidth = 0.45f, kColumnStep = 0.03f, kReach = 0.3f;
// The opening of a column passes within this of the mouth marker, and is at least
// this tall (eye distances).
constexpr float kNearMarker = 0.1f, kLeastHeight = 0.02f;
// Inside the mouth: nearer the teeth than the lips in saturation and brightness
// (teeth), or this dark against the lips (the mouth behind the teeth).
constexpr float kDarkShare = 0.6f;
// A column that finds no opening between open ones this near on both sides (a ray
// down the seam between two teeth) takes theirs.
constexpr int kSeamColumns = 2;
// Beyond its last open columns the opening closes over this many columns, as a mouth
// narrows to its corners.
constexpr int kTaperColumns = 3;
// The colour test's soft edges: in how much nearer the teeth than the lips a colour
// is (a share of both distances), and in brightness.
constexpr float kNearerSoftness = 0.15f, kBrightnessSoftness = 12.0f;


float saturation(int r, int g, int b) {
  const int most = std::max({r, g, b}), least = std::min({r, g, b});
  return most == 0 ? 0.0f : static_cast<float>(most - least) / static_cast<float>(most);
}

// Teeth are ivory to white, red hardly above green; lips are clearly redder.
constexpr int kIvoryRedOverGreen = 25;
bool ivory(RGBColor c) { return c.red - c.green <= kIvoryRedOverGreen; }
// Where the lips' own colour is read when the outer sample fell on the teeth: the
// columns this near the marker, from it up to kReach (eye distances), and the most
// saturated share of what is there (the lips, not the skin above nor the teeth).
constexpr float kLipsColumns = 0.1f, kLipsShare = 0.25f;
// Against lips read so, the dark inside is at most this share of their brightness and
// less saturated than they are (soft over these saturations below theirs).
constexpr float kDarkShareOfReadLips = 0.9f, kDullerFrom = 0.1f, kDullerTo = -0.05f;

}  // namespace

MouthOpening MouthOpening::measure(const Image& photo, float scale, PointF eyeL, PointF eyeR, PointF mouth,
                                   RGBColor teeth, RGBColor lips) {
  const float d = pointDistance(eyeL, eyeR);
  const PointF along = vectorNormalize(eyeR - eyeL);
  const PointF down(-along.y, along.x);
  if (photo.isNull() || !(scale > 0.0f) || !(d > 0.0f) || !std::isfinite(d) || !along.isFinite() || !mouth.isFinite())
    return {};
  const RawImage copy(photo, scale);
  const int W = copy.m_width(), H = copy.m_height();
  const uint8_t* data = copy.m_imageData();
  // The straight colour of the copy's pixel at a photo point; none off the copy or where
  // it is transparent.
  const auto pixel = [&](PointF p) -> std::optional<RGBColor> {
    const int x = static_cast<int>(std::floor(p.x * scale)), y = static_cast<int>(std::floor(p.y * scale));
    if (x < 0 || y < 0 || x >= W || y >= H) return std::nullopt;
    const uint8_t* px = data + 4 * (static_cast<size_t>(y) * W + x);
    if (px[0] == 0) return std::nullopt;
    return RGBColor::clamped(px[1] * 255 / px[0], px[2] * 255 / px[0], px[3] * 255 / px[0]);
  };
  // A wide smile fills the outer sample with teeth: the teeth's own shade would then
  // pass for lips, and everything darker than three fifths of the teeth (dark skin
  // and lips) for the mouth behind them. The lips' colour is read above the opening
  // instead, where the upper lip is: the most saturated of what lies there.
  const RGBColor sampled = lips;
  if (ivory(lips)) {
    std::vector<std::pair<float, RGBColor>> above;
    const float t = 1.0f / scale;
    for (float a = -kLipsColumns * d; a <= kLipsColumns * d; a += t)
      for (float up = 0.0f; up <= kReach * d; up += t)
        if (const auto c = pixel(mouth + along * a - down * up)) above.emplace_back(saturation(c->red, c->green, c->blue), *c);
    const size_t keep = static_cast<size_t>(static_cast<float>(above.size()) * kLipsShare);
    if (keep > 0) {
      std::nth_element(above.begin(), above.begin() + static_cast<std::ptrdiff_t>(keep), above.end(),
                       [](const auto& x, const auto& y) { return x.first > y.first; });
      std::vector<RGBColor> most;
      for (size_t i = 0; i < keep; ++i) most.push_back(above[i].second);
      const RGBColor found = RGBColor::median(std::move(most));
      if (!ivory(found)) lips = found;
    }
  }
  MouthOpening colours;
  colours.teeth_ = teeth;
  colours.lips_ = lips;
  // Lips read above the opening are often as dark as the mouth behind the teeth: the
  // dark is then what is nearly as dark as they are but duller.
  const bool readAbove = !(lips == sampled);
  colours.darkBrightness_ = (readAbove ? kDarkShareOfReadLips : kDarkShare) * static_cast<float>(lips.brightness());
  colours.dullerThanLips_ = readAbove;
  const auto inside = [&](PointF p) {
    const std::optional<RGBColor> c = pixel(p);
    return c && colours.insideness(qRgb(c->red, c->green, c->blue)) >= 0.5f;
  };

  const int half = static_cast<int>(std::lround(kHalfWidth / kColumnStep));
  const float step = kColumnStep * d, tStep = 1.0f / scale;
  const int reach = static_cast<int>(std::ceil(kReach * d / tStep)), near = static_cast<int>(kNearMarker * d / tStep);
  if (reach > 4096) return {};
  std::vector<Extent> extents(static_cast<size_t>(2 * half + 1));
  std::vector<char> in(static_cast<size_t>(2 * reach + 1));
  for (int c = -half; c <= half; ++c) {
    const PointF column = mouth + along * (static_cast<float>(c) * step);
    for (int k = -reach; k <= reach; ++k) in[k + reach] = inside(column + down * (static_cast<float>(k) * tStep));
    // The run nearest the marker, a single stray sample within it forgiven.
    int first = 0;
    bool found = false;
    for (int k = 0; k <= near && !found; ++k)
      for (int s : {k, -k})
        if (!found && in[s + reach]) first = s, found = true;
    if (!found) continue;
    const auto at = [&](int k) { return k >= -reach && k <= reach && in[k + reach]; };
    int top = first, bottom = first;
    while (at(top - 1) || at(top - 2)) top -= at(top - 1) ? 1 : 2;
    while (at(bottom + 1) || at(bottom + 2)) bottom += at(bottom + 1) ? 1 : 2;
    const Extent e{(static_cast<float>(top) - 0.5f) * tStep, (static_cast<float>(bottom) + 0.5f) * tStep};
    if (e.bottom - e.top >= kLeastHeight * d) extents[c + half] = e;
  }
  // Seams between teeth take their neighbours' opening; then each edge is evened out
  // over three columns.
  const int n = 2 * half + 1;
  const auto openAt = [&](int c) { return c >= 0 && c < n && extents[c].open(); };
  std::vector<Extent> filled = extents;
  for (int c = 0; c < n; ++c) {
    if (extents[c].open()) continue;
    int before = 0, after = 0;
    for (int k = 1; k <= kSeamColumns && !before; ++k) before = openAt(c - k) ? k : 0;
    for (int k = 1; k <= kSeamColumns && !after; ++k) after = openAt(c + k) ? k : 0;
    if (!before || !after) continue;
    const Extent &a = extents[c - before], &b = extents[c + after];
    const float t = static_cast<float>(before) / static_cast<float>(before + after);
    filled[c] = Extent{a.top + t * (b.top - a.top), a.bottom + t * (b.bottom - a.bottom)};
  }
  for (int c = 0; c < n; ++c) {
    if (!filled[c].open()) continue;
    std::vector<float> tops, bottoms;
    for (int k = std::max(0, c - 1); k <= std::min(n - 1, c + 1); ++k)
      if (filled[k].open()) tops.push_back(filled[k].top), bottoms.push_back(filled[k].bottom);
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    extents[c] = Extent{tops[tops.size() / 2], bottoms[bottoms.size() / 2]};
  }
  for (int c = 0; c < n; ++c)
    if (!filled[c].open()) extents[c] = Extent{};
  // One opening around the marker: from the middle column out to the first closed one,
  // then closing over a few columns more.
  if (!extents[half].open()) return {};
  for (int side : {-1, 1}) {
    int c = side;
    while (c >= -half && c <= half && extents[c + half].open()) c += side;
    const Extent last = extents[c - side + half];
    for (int k = 1; c >= -half && c <= half; c += side, ++k) {
      const float keep = std::max(0.0f, 1.0f - static_cast<float>(k) / static_cast<float>(kTaperColumns + 1));
      extents[c + half] = Extent{last.top * keep, last.bottom * keep};
    }
  }
  MouthOpening opening(std::move(extents), step, mouth, along, down);
  opening.teeth_ = teeth;
  opening.lips_ = lips;
  opening.darkBrightness_ = colours.darkBrightness_;
  opening.dullerThanLips_ = colours.dullerThanLips_;
  return opening;
}

float MouthOpening::insideness(QRgb colour) const {
  const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
  const float s = saturation(r, g, b), v = static_cast<float>(r + g + b) / 3.0f / 255.0f;
  const auto distance = [s, v](RGBColor c) {
    return std::abs(s - saturation(c.red, c.green, c.blue)) + std::abs(v - static_cast<float>(c.brightness()) / 255.0f);
  };
  const float toTeeth = distance(teeth_), toLips = distance(lips_);
  const float nearer = toTeeth + toLips > 0.0f ? (toLips - toTeeth) / (toTeeth + toLips) : 0.0f;
  const float teeth = Utils::smoothstep<float>(-kNearerSoftness, kNearerSoftness, nearer);
  const float dark = 1.0f - Utils::smoothstep<float>(darkBrightness_ - kBrightnessSoftness, darkBrightness_ + kBrightnessSoftness,
                                       static_cast<float>(r + g + b) / 3.0f);
  const float lips = saturation(lips_.red, lips_.green, lips_.blue);
  const float dull = dullerThanLips_ ? 1.0f - Utils::smoothstep<float>(lips - kDullerFrom, lips - kDullerTo, s) : 1.0f;
  return std::max(teeth, dark * dull);
}

void MouthOpening::clearInside(QImage& layer, const QImage& under, QPoint at, float toX, float toY) const {
  const QPolygonF shape = outline();
  if (shape.size() < 3 || layer.size() != under.size() || layer.format() != QImage::Format_ARGB32_Premultiplied)
    return;
  const QRectF box = QTransform::fromScale(toX, toY).mapRect(shape.boundingRect()).translated(-at);
  const QRect area =
      box.adjusted(-box.height() / 5.0, -box.height() / 5.0, box.height() / 5.0, box.height() / 5.0).toAlignedRect() &
      layer.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
    const QRgb* below = reinterpret_cast<const QRgb*>(under.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      const float keep = 1.0f - insideness(qUnpremultiply(below[x]));
      const auto k = [keep](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * keep)); };
      line[x] = qRgba(k(qRed(line[x])), k(qGreen(line[x])), k(qBlue(line[x])), k(qAlpha(line[x])));
    }
  }
}

QPolygonF MouthOpening::outline() const {
  QPolygonF top, bottom;
  const float centre = static_cast<float>(extents_.size() - 1) / 2.0f;
  for (size_t i = 0; i < extents_.size(); ++i) {
    const Extent& e = extents_[i];
    if (!e.open()) continue;
    const PointF column = mouth_ + across_ * ((static_cast<float>(i) - centre) * step_);
    const PointF t = column + down_ * e.top, b = column + down_ * e.bottom;
    top << QPointF(t.x, t.y);
    bottom.prepend(QPointF(b.x, b.y));
  }
  return top + bottom;
}

bool MouthOpening::isOpen() const {
  return std::any_of(extents_.begin(), extents_.end(), [](const Extent& e) { return e.open(); });
}

MouthOpening::Extent MouthOpening::at(float across) const {
  if (extents_.empty() || !(step_ > 0.0f) || !std::isfinite(across)) return {};
  const float i = across / step_ + static_cast<float>(extents_.size() - 1) / 2.0f;
  if (i < 0.0f || i > static_cast<float>(extents_.size() - 1)) return {};
  const size_t lo = static_cast<size_t>(std::floor(i)), hi = std::min(lo + 1, extents_.size() - 1);
  const float t = i - static_cast<float>(lo);
  const Extent &a = extents_[lo], &b = extents_[hi];
  return Extent{a.top + t * (b.top - a.top), a.bottom + t * (b.bottom - a.bottom)};
}

MouthOpening::Extent MouthOpening::widestBetween(float from, float to) const {
  Extent widest = at(from);
  const Extent end = at(to);
  widest = Extent{std::min(widest.top, end.top), std::max(widest.bottom, end.bottom)};
  const float centre = static_cast<float>(extents_.size() - 1) / 2.0f;
  for (size_t i = 0; i < extents_.size(); ++i) {
    const float across = (static_cast<float>(i) - centre) * step_;
    if (across < from || across > to) continue;
    widest.top = std::min(widest.top, extents_[i].top);
    widest.bottom = std::max(widest.bottom, extents_[i].bottom);
  }
  return widest;
}

QImage MouthOpening::partedPicture(const QImage& lips, float partingRow, float pixelsPerPicture) const {
  if (lips.isNull() || !(pixelsPerPicture > 0.0f) || !std::isfinite(pixelsPerPicture)) return lips;
  const QImage in = lips.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = in.width(), h = in.height();
  float most = 0.0f;
  for (const Extent& e : extents_) most = std::max({most, -e.top, e.bottom});
  const int margin = static_cast<int>(std::ceil(most / pixelsPerPicture)) + 1;
  if (margin > 4 * h) return lips;
  QImage out(w, h + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  // Row y of the source, y fractional, between rows `from` and `to` only.
  const auto sample = [&](float y, int x, int from, int to) -> QRgb {
    const float c = std::clamp(y - 0.5f, static_cast<float>(from), static_cast<float>(to));
    const int y0 = static_cast<int>(std::floor(c)), y1 = std::min(y0 + 1, to);
    const float t = c - static_cast<float>(y0);
    const QRgb a = reinterpret_cast<const QRgb*>(in.constScanLine(y0))[x];
    const QRgb b = reinterpret_cast<const QRgb*>(in.constScanLine(y1))[x];
    const auto mix = [t](int u, int v) { return static_cast<int>(std::lround(u + t * static_cast<float>(v - u))); };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)), mix(qAlpha(a), qAlpha(b)));
  };
  const int parting = std::clamp(static_cast<int>(std::lround(partingRow)), 1, h - 1);
  for (int x = 0; x < w; ++x) {
    const Extent e = at((static_cast<float>(x) + 0.5f - static_cast<float>(w) / 2.0f) * pixelsPerPicture);
    const float up = -e.top / pixelsPerPicture, downBy = e.bottom / pixelsPerPicture;
    for (int row = 0; row < out.height(); ++row) {
      const float y = static_cast<float>(row - margin) + 0.5f;  // in the source's rows
      QRgb p = 0;
      if (y < static_cast<float>(parting) - up) {
        if (y + up >= 0.0f) p = sample(y + up, x, 0, parting - 1);
      } else if (y >= static_cast<float>(parting) + downBy) {
        if (y - downBy < static_cast<float>(h)) p = sample(y - downBy, x, parting, h - 1);
      }
      reinterpret_cast<QRgb*>(out.scanLine(row))[x] = p;
    }
  }
  return out;
}
