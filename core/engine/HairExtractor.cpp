#include "core/engine/HairExtractor.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/engine/BundlePicture.h"
#include "core/engine/HairLikeness.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/VectorUtils.h"
#include "platform/Canvas.h"

namespace {

constexpr float kPi = 3.1415927f;
// Each eye's fan spans 155 degrees in 11 steps, from 25 degrees below the eye line on
// the outer side over the head.
constexpr float kFanSpan = 2.7052603f;
constexpr float kFanStart = 0.43633235f;
// Side of the averaging window of every sample, in picture pixels.
constexpr float kWindow = 12.0f;
// A sample is hair when its brightness is this far below the skin's.
constexpr int kHairDarkerBy = 50;
// Once hair has begun, each channel may stray this far from the hair's mean.
constexpr int kHairColorSpread = 99;
// JPEG noise in the order of a hair's channels.
constexpr int kHueSlack = 6;
// A sample's window is of the backdrop when no channel strays further than this from
// one of the backdrop's samples: the grain averages out over a window, where dark hair
// beside a dark backdrop of its hue is still a dozen levels lighter.
constexpr int kBackdropSlack = 8;

// The unit vector perpendicular to the eye line, from the eyes towards the mouth in
// the y-down frame of the markers.
PointF towardsMouth(PointF betweenEyes) { return vectorNormalize(PointF(-betweenEyes.y, betweenEyes.x)); }

HairExtractor::Color sampleColor(const RawImage& buffer, PointF p) {
  const RGBColor c = buffer.getAverageHueInRect(RectF(p.x - kWindow / 2, p.y - kWindow / 2, kWindow, kWindow));
  return {c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
}

bool insidePicture(PointF p, SizeF size) {
  // A point that is not a number lies nowhere in the picture.
  return p.x >= 0.0f && p.y >= 0.0f && p.x <= size.width && p.y <= size.height;
}

int firstHair(const std::vector<bool>& marks) {
  for (size_t j = 0; j < marks.size(); ++j)
    if (marks[j]) return static_cast<int>(j);
  return -1;
}

int lastHair(const std::vector<bool>& marks) {
  for (size_t j = marks.size(); j-- > 0;)
    if (marks[j]) return static_cast<int>(j);
  return -1;
}

}  // namespace

float HairExtractor::reducedScale() { return 0.5f / ImageUtils::getScreenScale(); }

SizeF HairExtractor::pictureSize() const { return ImageUtils::getImagePixelSize(baseImage_); }

RGBColor HairExtractor::getRGBFromColor(const Color& color) {
  if (color.size() < 3) return RGBColor{};
  const auto channel = [](double v) {
    const double x = v * 255.0;
    // Components outside 0 ... 1 (or not numbers) saturate instead of wrapping.
    return static_cast<uint8_t>(x > 0.0 ? (x < 255.0 ? x : 255.0) : 0.0);
  };
  return RGBColor{channel(color[0]), channel(color[1]), channel(color[2])};
}

bool HairExtractor::hairColoured(RGBColor plain) {
  // A few steps of red over blue on black hair, more on brown; JPEG noise and a
  // black fabric's tint stay below it.
  return plain.red - plain.blue >= 2 + plain.brightness() / 20;
}

bool HairExtractor::hairHued(RGBColor plain) {
  // Hair's channels fall from red to blue (black, brown, auburn, blond alike); a red
  // flag or a purple cloth has more blue than green.
  return hairColoured(plain) && plain.green + kHueSlack >= plain.blue && plain.red + kHueSlack >= plain.green;
}

RectF HairExtractor::autoContrastRect(PointF leftEye, PointF rightEye) {
  const float d = pointDistance(leftEye, rightEye);
  const PointF M = (leftEye + rightEye) * 0.5f;
  // 1.6 d by 1.3 d, centred on the eyes across, its lower edge 0.156 d above them.
  return RectF(M.x - 0.8f * d, M.y - 0.65f * d - 0.62f * 1.3f * d, 1.6f * d, 1.3f * d);
}

std::vector<HairExtractor::Ray> HairExtractor::castRays(PointF leftEye, PointF rightEye) {
  const PointF b = rightEye - leftEye;
  const float d = vectorLength(b);
  const float a0 = vectorAngle(b);
  const PointF up = towardsMouth(b) * -1.0f;
  std::vector<Ray> rays(kRayCount);
  for (int i = 0; i < kRayCount; ++i) {
    const bool left = i < 12;
    const int k = left ? i : i - 12;
    const PointF E = left ? leftEye : rightEye;
    const float sigma = left ? 1.0f : -1.0f;
    const float beta = left ? kPi : 0.0f;
    const float theta = a0 - beta + sigma * (static_cast<float>(k) * kFanSpan / 11.0f - kFanStart);
    PointF v = vectorFromAngle(theta);
    const PointF S = E + v * (0.65f * d);
    // The last rays of each fan, which would cross over the middle of the forehead,
    // run straight up from their start instead.
    const float diff = a0 - vectorAngle(v);
    if (left ? (diff > 0.0f && diff < kPi / 2.0f) : diff > kPi / 2.0f) v = up;
    Ray& ray = rays[i];
    ray.startPoint = S;
    ray.endPoint = S + v * (2.0f * d);
    const float step = 2.0f * d / 15.0f;
    for (int j = 0; j < kSamplesPerRay; ++j) ray.points.push_back(S + v * (static_cast<float>(j) * step));
  }
  return rays;
}

std::vector<PointF> HairExtractor::skinLine(PointF leftEye, PointF rightEye, bool foreheadHair) {
  const PointF b = rightEye - leftEye;
  const float d = vectorLength(b);
  const PointF u = vectorNormalize(b);
  const PointF n = towardsMouth(b);
  // Below the eyes when hair covers the forehead, on the forehead otherwise.
  const float off = foreheadHair ? 0.25f * d : -0.5f * d;
  std::vector<PointF> points;
  for (int i = 0; i < kSkinPointCount; ++i)
    points.push_back(leftEye + n * off + u * (-0.15f * d + static_cast<float>(i) * 1.3f * d / 9.0f));
  return points;
}

std::vector<bool> HairExtractor::classify(const Ray& ray, const std::vector<PointF>& skinPoints,
                                          const std::vector<RGBColor>& skinColors, SizeF pictureSize,
                                          const std::vector<RGBColor>& plainSkinColors,
                                          const std::vector<RGBColor>& backdropColors) {
  enum class State { Skin, Hair, Beyond };
  State state = State::Skin;
  int sum[3] = {0, 0, 0};
  int hairCount = 0;
  std::vector<bool> marks;
  const size_t n = std::min(ray.points.size(), ray.colors.size());
  // A skin point that is far darker than most of the skin line lies on hair or a
  // brow (a fringe's side, a tilted head): it is no reference for the skin.
  std::vector<int> lights;
  for (const RGBColor& c : skinColors) lights.push_back(c.brightness());
  std::nth_element(lights.begin(), lights.begin() + lights.size() / 2, lights.end());
  const int skinFrom = lights.empty() ? 0 : lights[lights.size() / 2] - kHairDarkerBy;
  for (size_t j = 0; j < n; ++j) {
    const PointF P = ray.points[j];
    const RGBColor c = getRGBFromColor(ray.colors[j]);
    const bool coloured = j >= ray.plainColors.size() || hairHued(getRGBFromColor(ray.plainColors[j]));
    const double swing = j < ray.swings.size() ? ray.swings[j] : INFINITY;
    size_t nearest = 0;
    float best = INFINITY;
    for (size_t s = 0; s < skinPoints.size() && s < skinColors.size(); ++s) {
      if (skinColors[s].brightness() < skinFrom) continue;
      const float dist = pointDistance(P, skinPoints[s]);
      if (dist < best) {
        best = dist;
        nearest = s;
      }
    }
    // The skin's own colour (an ear, a temple, a skull) is not hair, however dark the
    // contrast stretch made it.
    const bool skinColoured = j < ray.plainColors.size() && nearest < plainSkinColors.size() &&
                              SkinLikeness::likeness(getRGBFromColor(ray.plainColors[j]), plainSkinColors[nearest]) >= 0.5;
    // Past the head's outline a ray runs on over the backdrop, whose grain (or the
    // skull's jagged edge against it) may swing like faint strands: of the backdrop's
    // colour, only strong strands are hair, and anything less ends the ray.
    const bool backdrop = j < ray.plainColors.size() && swing < kBackdropStrandsSwing &&
                          backdropColoured(getRGBFromColor(ray.plainColors[j]), backdropColors);
    bool hair = false;
    if (!insidePicture(P, pictureSize)) {
      state = State::Beyond;
    } else if (state == State::Hair) {
      // The mean of this sample and the ray's hair so far (never empty in this state).
      const int channels[3] = {c.red, c.green, c.blue};
      bool steady = true;
      for (int ch = 0; ch < 3; ++ch) {
        const int mean = (sum[ch] + channels[ch]) / (hairCount + 1);
        if (std::abs(channels[ch] - mean) > kHairColorSpread) steady = false;
      }
      if (steady && coloured && swing >= kHairGoesOnSwing && !skinColoured && !backdrop) {
        hair = true;
      } else if (hairCount == 1 && !ray.plainColors.empty() && !backdrop) {
        // One dark sample and then no hair: a shadow at the face's edge or the blend
        // with a hat's edge. The ray reads on from here as from the skin.
        marks.back() = false;
        sum[0] = sum[1] = sum[2] = 0;
        hairCount = 0;
        state = State::Skin;
      } else {
        state = State::Beyond;
      }
    }
    if (state == State::Skin && !hair) {
      const RGBColor skin = nearest < skinColors.size() ? skinColors[nearest] : RGBColor{};
      const bool darker = skin.brightness() - c.brightness() > kHairDarkerBy;
      if (darker && backdrop) {
        state = State::Beyond;
      } else if (darker && coloured && swing >= kHairStartsSwing && !skinColoured) {
        hair = true;
        state = State::Hair;
      } else if (darker && !coloured) {
        // A hat or a dark backdrop of no hair's colour covers the head here: nothing
        // beyond it (a badge on the hat, a flag behind it) is this head's hair.
        state = State::Beyond;
      }
    }
    if (hair) {
      sum[0] += c.red;
      sum[1] += c.green;
      sum[2] += c.blue;
      ++hairCount;
    }
    marks.push_back(hair);
  }
  // A single hair sample where the colours are known is the skin's blend with a dark
  // hat or collar beside it (the window straddles the edge, and its mix is warm), not
  // hair: hair runs over several samples.
  if (!ray.plainColors.empty() && std::count(marks.begin(), marks.end(), true) == 1)
    std::fill(marks.begin(), marks.end(), false);
  return marks;
}

std::vector<PointF> HairExtractor::backdropPoints(PointF leftEye, PointF rightEye, SizeF pictureSize) {
  std::vector<PointF> points;
  const float d = pointDistance(leftEye, rightEye);
  const float W = pictureSize.width, H = pictureSize.height;
  if (!(d > 0.0f) || !(W > 2.0f * kWindow) || !(H > 2.0f * kWindow) || !leftEye.isFinite() || !rightEye.isFinite())
    return points;
  // A third of the eye distance apart, and never more than 64 along an edge.
  const float step = std::max({d / 3.0f, kWindow, std::max(W, H) / 64.0f});
  const auto add = [&](PointF p) {
    if (pointDistance(p, leftEye) >= 1.5f * d && pointDistance(p, rightEye) >= 1.5f * d) points.push_back(p);
  };
  const float inset = kWindow / 2.0f;
  for (float x = inset; x <= W - inset; x += step) add(PointF(x, inset));
  const float eyes = std::min(std::max(leftEye.y, rightEye.y), H - inset);
  for (float y = inset + step; y <= eyes; y += step) {
    add(PointF(inset, y));
    add(PointF(W - inset, y));
  }
  return points;
}

bool HairExtractor::backdropColoured(RGBColor plain, const std::vector<RGBColor>& backdrop, int slackTimes) {
  const int slack = slackTimes * kBackdropSlack;
  return std::any_of(backdrop.begin(), backdrop.end(), [&](const RGBColor& b) {
    return std::abs(plain.red - b.red) <= slack && std::abs(plain.green - b.green) <= slack &&
           std::abs(plain.blue - b.blue) <= slack;
  });
}

void HairExtractor::smoothHairZone(std::vector<Ray>& rays) {
  if (rays.size() != static_cast<size_t>(kRayCount)) return;
  // Counts and starts are taken once, before any ray is rewritten.
  int count[kRayCount], first[kRayCount];
  for (int r = 0; r < kRayCount; ++r) {
    const std::vector<bool>& marks = rays[r].isHair;
    count[r] = static_cast<int>(std::count(marks.begin(), marks.end(), true));
    first[r] = firstHair(marks);
  }
  for (int p = 1; p <= kRayCount - 2; ++p) {
    const int b = convertRayIndex(p), a = convertRayIndex(p - 1), c = convertRayIndex(p + 1);
    if (std::abs(first[c] - first[a]) > 1 || std::abs((first[a] + first[c]) / 2 - first[b]) <= 2) continue;
    // Take the neighbours' start and their mean length.
    const int from = first[a], to = first[a] + (count[a] + count[c]) / 2;
    std::vector<bool>& marks = rays[b].isHair;
    for (size_t j = 0; j < marks.size(); ++j) marks[j] = from <= static_cast<int>(j) && static_cast<int>(j) < to;
  }
}

void HairExtractor::dropLoneRays(std::vector<Ray>& rays) {
  if (rays.size() != static_cast<size_t>(kRayCount)) return;
  bool has[kRayCount];
  for (int p = 0; p < kRayCount; ++p) {
    const std::vector<bool>& marks = rays[convertRayIndex(p)].isHair;
    has[p] = std::find(marks.begin(), marks.end(), true) != marks.end();
  }
  for (int p = 0; p < kRayCount; ++p) {
    const bool neighbour = (p > 0 && has[p - 1]) || (p + 1 < kRayCount && has[p + 1]);
    if (has[p] && !neighbour) {
      std::vector<bool>& marks = rays[convertRayIndex(p)].isHair;
      std::fill(marks.begin(), marks.end(), false);
    }
  }
}

std::vector<PointF> HairExtractor::hairPolygon(const std::vector<Ray>& rays) {
  std::vector<PointF> polygon;
  if (rays.size() != static_cast<size_t>(kRayCount)) return polygon;
  // Hair on both sides of the face with none over a wide stretch of the head between
  // (a cap, a bald crown): a straight edge from one side's hair to the other's would
  // run across the forehead and take the skin and brows for hair. The outline pinches
  // to the start of each ray of that stretch instead.
  bool pinched[kRayCount] = {};
  int from = -1, last = -1;
  for (int p = 0; p < kRayCount; ++p) {
    if (firstHair(rays[convertRayIndex(p)].isHair) < 0) continue;
    if (last >= 0 && p - last - 1 >= kPinchedGap)
      for (int q = last + 1; q < p; ++q) pinched[q] = true;
    if (from < 0) from = p;
    last = p;
  }
  const auto add = [&](int p, bool inner) {
    const Ray& ray = rays[convertRayIndex(p)];
    if (pinched[p]) {
      polygon.push_back(ray.startPoint);
      return;
    }
    const int j = inner ? firstHair(ray.isHair) : lastHair(ray.isHair);
    if (j >= 0 && static_cast<size_t>(j) < ray.points.size()) polygon.push_back(ray.points[j]);
  };
  for (int p = 0; p < kRayCount; ++p) add(p, true);
  for (int p = kRayCount - 1; p >= 0; --p) add(p, false);
  return polygon;
}

std::vector<PointF> HairExtractor::pushedOut(std::vector<PointF> polygon, PointF leftEye, PointF rightEye) {
  const size_t N = polygon.size();
  if (N == 0) return polygon;
  const PointF b = rightEye - leftEye;
  const float c = vectorAngle(b);
  const float d = vectorLength(b);
  const PointF n = towardsMouth(b);
  const PointF M = (leftEye + rightEye) * 0.5f;
  const PointF towardsChin = n * (2.0f * d);
  const PointF F = polygon.front(), Z = polygon.back();
  const float A = vectorAngle(F - Z);
  const bool middle = N >= 2;
  const PointF Q = polygon[N / 2];
  const PointF Q1 = middle ? polygon[N / 2 - 1] : Q;
  const float B = vectorAngle(Q1 - Q);

  // Ends near the eye line (the hair comes down the sides of the face) are carried
  // 2 d further towards the chin, the left end here and the right end below.
  // A zero vector has no direction: points that coincide (a ray with a single hair
  // sample) say nothing about where the ends or the middle turn.
  if (!(F == Z) && (A - c) / kPi * 180.0f < 30.0f) {
    polygon.push_back(Z + towardsChin);
    polygon.insert(polygon.begin(), F + towardsChin);
  }
  const float turn = (B - c) / kPi * 180.0f;
  if (middle && !(Q1 == Q) && (turn > 160.0f || turn < 0.0f)) {
    const size_t K = polygon.size();
    polygon.insert(polygon.begin() + static_cast<std::ptrdiff_t>(K / 2), Q + towardsChin);
    polygon.insert(polygon.begin() + static_cast<std::ptrdiff_t>(K / 2), Q1 + towardsChin);
  }
  // Every point of the second half goes to 2 d from its counterpart in the first half.
  const size_t K = polygon.size();
  for (size_t i = 0; i < K / 2; ++i) {
    const size_t j = K - 1 - i;
    const PointF P = polygon[i];
    const PointF w = polygon[j] == P ? polygon[j] - M : polygon[j] - P;
    polygon[j] = P + vectorNormalize(w) * (2.0f * d);
  }
  return polygon;
}

Image HairExtractor::maskImage(const std::vector<PointF>& polygon, SizeF pictureSize) {
  const float s = reducedScale();
  const float w = std::trunc(s * pictureSize.width), h = std::trunc(s * pictureSize.height);
  if (!(w >= 1.0f && h >= 1.0f)) return Image();
  // Top-down like the picture: an image mask lands upside down in this frame, and
  // "cloud.png" is drawn for that.
  Canvas canvas(static_cast<int>(w), static_cast<int>(h), Canvas::Frame::YDown);
  if (canvas.isNull()) return Image();
  const QImage cloud = BundlePicture::named(QStringLiteral("cloud.png"));
  if (!cloud.isNull()) canvas.clipToImageMask(cloud, RectF(0.0f, 0.0f, s * pictureSize.width, s * pictureSize.height));
  QPainterPath path;
  bool started = false;
  for (PointF p : polygon) {
    // Points that are not numbers (eyes at one place) are left out of the outline.
    if (!p.isFinite()) continue;
    const QPointF q(p.x * s, p.y * s);
    if (started) {
      path.lineTo(q);
    } else {
      path.moveTo(q);
      started = true;
    }
  }
  if (started) {
    path.closeSubpath();
    canvas.setFillColor(Qt::white);
    canvas.fillPath(path);
  }
  return Image(canvas.image());
}

Image HairExtractor::getHairMaskImage() const { return maskImage(hairZoneCoordinates_, pictureSize()); }

Image HairExtractor::getEffectMaskImage() {
  if (hairZoneCoordinates_.empty()) return Image();
  hairZoneCoordinates_ = pushedOut(std::move(hairZoneCoordinates_), leftEyePos_, rightEyePos_);
  return getHairMaskImage();
}

Image HairExtractor::getHairZone() {
  const PointF L = leftEyePos_, R = rightEyePos_;
  betweenEyes_ = R - L;
  eyesDistance_ = vectorLength(betweenEyes_);

  RawImage B(baseImage_, reducedScale());
  // What a sample's colour is in the picture as it is decides whether it can be hair;
  // the stretched copy then decides whether it is.
  const RawImage plain = B;
  faceRectForAutoContrast_ = autoContrastRect(L, R);
  B.autoContrastWithSrcRect(faceRectForAutoContrast_);

  // How the plain picture's lightness swings, for each sample's pixel of the copy, in
  // units of the picture's grain (at least kGrainFloor: a drawn picture may have none).
  const std::vector<double> swings = HairLikeness::oscillation(plain);
  const double grain = std::max(kGrainFloor, HairLikeness::grain(swings));
  const float s = reducedScale();
  const auto swingAt = [&](PointF p) {
    // Checked before the cast: a point off the picture by far, or not a number, has no int.
    const float fx = p.x * s, fy = p.y * s;
    if (!(fx >= 0.0f && fy >= 0.0f && fx < float(plain.m_width()) && fy < float(plain.m_height()))) return 0.0;
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    return swings[static_cast<size_t>(y) * plain.m_width() + x] / grain;
  };
  rays_ = castRays(L, R);
  for (Ray& ray : rays_)
    for (PointF p : ray.points) {
      ray.colors.push_back(sampleColor(B, p));
      ray.plainColors.push_back(sampleColor(plain, p));
      ray.swings.push_back(swingAt(p));
    }

  skinPoints_ = skinLine(L, R, foreheadHair_);
  skinColors_.clear();
  std::vector<RGBColor> skin, plainSkin;
  for (PointF p : skinPoints_) {
    skinColors_.push_back(sampleColor(B, p));
    skin.push_back(getRGBFromColor(skinColors_.back()));
    plainSkin.push_back(getRGBFromColor(sampleColor(plain, p)));
  }

  const SizeF size = pictureSize();
  // The backdrop is what most of the picture's edge shows; hair or a shoulder that
  // reaches the edge in a few places is no backdrop, however smooth.
  std::vector<RGBColor> edge, backdrop;
  std::vector<bool> smooth;
  for (PointF p : backdropPoints(L, R, size)) {
    edge.push_back(getRGBFromColor(sampleColor(plain, p)));
    smooth.push_back(swingAt(p) < kBackdropSwing);
  }
  for (size_t i = 0; i < edge.size(); ++i) {
    if (!smooth[i]) continue;
    const RGBColor c = edge[i];
    const auto near = std::count_if(edge.begin(), edge.end(), [&](const RGBColor& e) { return backdropColoured(e, {c}, 2); });
    const bool skinColoured = std::any_of(plainSkin.begin(), plainSkin.end(),
                                          [&](const RGBColor& s) { return SkinLikeness::likeness(c, s) >= 0.5; });
    if (!skinColoured && static_cast<size_t>(near) * kBackdropShare >= edge.size()) backdrop.push_back(c);
  }
  for (Ray& ray : rays_) ray.isHair = classify(ray, skinPoints_, skin, size, plainSkin, backdrop);
  smoothHairZone();
  dropLoneRays(rays_);
  hairZoneCoordinates_ = hairPolygon(rays_);
  return getHairMaskImage();
}
