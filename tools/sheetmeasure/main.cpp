// Figures for the contact sheet's cells, so a change to an effect can be measured as
// well as looked at:
//   tarvek-sheetmeasure fog ORIGINAL RESULT
//     the backdrop of ORIGINAL (dark, grey pixels in the upper half of the picture,
//     the dark-background portraits' backdrop) and how much lighter RESULT is there:
//     the mean change of lightness, and the share of those pixels lightened by more
//     than 20.
//   tarvek-sheetmeasure blend RESULT [RESOURCES]
//     the face blend's pasted face: inside an ellipse around the other face's eyes and
//     mouth (RESOURCES/KPphoto1.plist, the picture drawn at the result's width), the
//     mean CIELAB a* (green to magenta) and b* (blue to yellow) against the other
//     photo's own face there, their shifts Δa* and Δb*, and the share of pixels with a
//     channel at 250 or more.
//   tarvek-sheetmeasure bald CELLDIR...
//     the baldness filter's scalp, for each contact-sheet cell folder (its original.png,
//     the working photo, and filter5.log, whose markers line gives the markers): filter
//     5 runs again on them and its picture pass is watched. Printed: the hat check's
//     largest fabric share (a hat from 0.6) or that a hat kept the scalp off; the colour
//     difference (CIE76 dE, and the lightness difference) of the dome's whole part to
//     the forehead's skin just above the brows (the cheeks when a fringe hides it); the
//     join on the forehead (from 10 % to 90 % coverage, and the colour step across it);
//     and how far the dome's middle lies from the skull's, at the dome's middle height,
//     where the picture leaves the backdrop on either side.
// Both pictures of `fog` are the same size (tarvek-render's working photo and result).
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "core/engine/DunmirTransformation.h"
#include "core/engine/FaceMarkers.h"
#include "core/engine/HatDetector.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/VectorUtils.h"
#include "platform/CieLab.h"
#include "platform/PropertyList.h"
#include "TarvekResourcesDir.h"

namespace {

int fail(const QString& what) {
  std::fprintf(stderr, "tarvek-sheetmeasure: %s\n", what.toLocal8Bit().constData());
  return 1;
}

double lightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3.0; }

int fog(const QString& originalPath, const QString& resultPath) {
  const QImage original = QImage(originalPath).convertToFormat(QImage::Format_RGB32);
  const QImage result = QImage(resultPath).convertToFormat(QImage::Format_RGB32);
  if (original.isNull() || result.isNull() || original.size() != result.size())
    return fail(QStringLiteral("fog needs two readable pictures of one size"));
  double change = 0;
  int pixels = 0, lightened = 0;
  for (int y = 0; y < original.height() / 2; ++y)
    for (int x = 0; x < original.width(); ++x) {
      const QRgb p = original.pixel(x, y);
      const int spread = std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
      if (lightness(p) >= 45 || spread > 12) continue;
      const double d = lightness(result.pixel(x, y)) - lightness(p);
      change += d;
      lightened += d > 20;
      ++pixels;
    }
  if (pixels == 0) return fail(QStringLiteral("no dark backdrop in %1").arg(originalPath));
  std::printf("backdrop %d pixels: mean lightness change %+.1f, lightened by more than 20: %.1f %%\n", pixels,
              change / pixels, 100.0 * lightened / pixels);
  return 0;
}

// Colours measured as CIELAB; a straight colour given in fractions is rounded first.
using Lab = CieLab;

Lab toLab(double red, double green, double blue) {
  const auto byte = [](double c) { return std::clamp(static_cast<int>(std::lround(c)), 0, 255); };
  return CieLab::of(qRgb(byte(red), byte(green), byte(blue)));
}

Lab lab(QRgb p) { return CieLab::of(p); }

struct FaceFigures {
  CieLab mean;
  double clipped = 0;
};

FaceFigures measureFace(const QImage& picture, const QPainterPath& region) {
  FaceFigures f;
  int n = 0;
  const QRect box = region.boundingRect().toAlignedRect() & picture.rect();
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      if (!region.contains(QPointF(x + 0.5, y + 0.5))) continue;
      const QRgb p = picture.pixel(x, y);
      const CieLab c = CieLab::of(p);
      f.mean.L += c.L;
      f.mean.a += c.a;
      f.mean.b += c.b;
      f.clipped += std::max({qRed(p), qGreen(p), qBlue(p)}) >= 250;
      ++n;
    }
  if (n > 0) {
    f.mean.L /= n;
    f.mean.a /= n;
    f.mean.b /= n;
    f.clipped /= n;
  }
  return f;
}

int blend(const QString& resultPath, const QDir& resources) {
  const QImage result = QImage(resultPath).convertToFormat(QImage::Format_RGB32);
  const QImage other = QImage(resources.filePath(QStringLiteral("images/KPphoto1.jpg")));
  const PropertyListReadResult points = PropertyList::readFile(resources.filePath(QStringLiteral("KPphoto1.plist")));
  if (result.isNull() || other.isNull() || !points.ok()) return fail(QStringLiteral("blend needs the result and KPphoto1"));
  const QVariantMap p = points.value.toMap();
  const double k = double(result.width()) / other.width();
  const auto at = [&](const char* name) {
    return QPointF(p.value(QString::fromLatin1(name) + 'X').toDouble(), p.value(QString::fromLatin1(name) + 'Y').toDouble()) * k;
  };
  const QPointF eyeL = at("eyeLPos"), eyeR = at("eyeRPos"), mouth = at("mouthPos");
  const QPointF eyes = (eyeL + eyeR) / 2.0;
  const double across = std::hypot(eyeR.x() - eyeL.x(), eyeR.y() - eyeL.y());
  const double down = std::hypot(mouth.x() - eyes.x(), mouth.y() - eyes.y());
  // The face's skin from the brows to below the mouth, cheek to cheek.
  QPainterPath region;
  region.addEllipse((eyes + mouth) / 2.0, 0.85 * across, 0.95 * down);
  QImage reference(result.size(), QImage::Format_RGB32);
  reference.fill(Qt::black);
  {
    QPainter painter(&reference);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, result.width(), other.height() * k), other);
  }
  const FaceFigures pasted = measureFace(result, region), own = measureFace(reference, region);
  std::printf("face: L* %.1f a* %+.1f b* %+.1f (the other face's own L* %.1f a* %+.1f b* %+.1f): "
              "shift a* %+.1f b* %+.1f; clipped %.1f %% (own %.1f %%)\n",
              pasted.mean.L, pasted.mean.a, pasted.mean.b, own.mean.L, own.mean.a, own.mean.b, pasted.mean.a - own.mean.a,
              pasted.mean.b - own.mean.b, 100.0 * pasted.clipped, 100.0 * own.clipped);
  return 0;
}


// --- bald: the baldness filter's scalp against the head it is laid on -------------

double deltaE(const Lab& p, const Lab& q) { return std::sqrt(std::pow(p.L - q.L, 2) + std::pow(p.a - q.a, 2) + std::pow(p.b - q.b, 2)); }

// Sums Lab colours; the mean of none is black.
struct LabMean {
  Lab sum;
  int n = 0;
  void add(const Lab& c) { sum.L += c.L, sum.a += c.a, sum.b += c.b, ++n; }
  Lab mean() const { return n == 0 ? Lab{} : Lab{sum.L / n, sum.a / n, sum.b / n}; }
};

Lab medianLab(std::vector<Lab> colours) {
  const auto median = [&colours](double Lab::*channel) {
    std::vector<double> v;
    for (const Lab& c : colours) v.push_back(c.*channel);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  return {median(&Lab::L), median(&Lab::a), median(&Lab::b)};
}

// What the picture pass of one filter 5 run saw and laid.
struct BaldRun {
  bool ran = false, hat = false;
  float fabric = -1.0f;
  QImage picture;  // the warped picture the scalp is laid on, upright
  QImage layer;    // the scalp, premultiplied, the picture's size
  PointF eyeL, eyeR, browL, browR;  // picture pixels, y down
  float e = 0;                      // the ears' distance
};

// The baldness effect as the host runs it, keeping what its picture pass saw and laid.
class MeasuredBald : public DunmirTransformation {
 public:
  explicit MeasuredBald(BaldRun* run) : run_(run) {}
  Image doImageTransformOnImage(const Image& image) override {
    const Image out = DunmirTransformation::doImageTransformOnImage(image);
    const FaceAnalyzer* f = faceAnalyzer();
    if (f == nullptr) return out;
    run_->ran = true;
    run_->hat = !notice().isEmpty();
    run_->picture = image.uprightBitmap().convertToFormat(QImage::Format_RGB32);
    run_->layer = run_->hat ? QImage() : scalpLayer();
    run_->eyeL = f->originalEyeLPos(), run_->eyeR = f->originalEyeRPos();
    run_->browL = f->originalEyebrowLPos(), run_->browR = f->originalEyebrowRPos();
    run_->e = f->earsDistance();
    run_->fabric = HatDetector::fabricShare(image, run_->eyeL, run_->eyeR, run_->browL, run_->browR, run_->e);
    return out;
  }

 private:
  BaldRun* run_;
};

// The markers of tarvek-render's "markers:" line: eyes, mouth, chin, ears, eyebrows.
std::optional<FaceMarkers> markersFromLog(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("markers:"))) continue;
    std::vector<PointF> p;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\(([-0-9.]+), ([-0-9.]+)\\)")).globalMatch(line);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      p.emplace_back(m.captured(1).toFloat(), m.captured(2).toFloat());
    }
    if (p.size() != 8) return std::nullopt;
    FaceMarkers markers{};
    markers.eyeL = p[0], markers.eyeR = p[1], markers.mouth = p[2], markers.chin = p[3];
    markers.earL = p[4], markers.earR = p[5], markers.eyebrowL = p[6], markers.eyebrowR = p[7];
    return markers;
  }
  return std::nullopt;
}

// The straight colour of a premultiplied pixel and its coverage, 0 ... 1.
double coverage(const QImage& layer, QPoint p) { return layer.valid(p) ? qAlpha(layer.pixel(p)) / 255.0 : 0.0; }

// The mean Lab of a square of pixels around a point, of the picture with the scalp laid
// over it (`layer` may be null).
Lab seenAround(const QImage& picture, const QImage& layer, PointF at, int radius) {
  LabMean m;
  for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y)
    for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x) {
      if (!picture.valid(x, y)) continue;
      const QRgb under = picture.pixel(x, y);
      double c[3] = {double(qRed(under)), double(qGreen(under)), double(qBlue(under))};
      if (!layer.isNull()) {
        const QRgb over = layer.pixel(x, y);
        const double a = qAlpha(over) / 255.0;
        const double o[3] = {double(qRed(over)), double(qGreen(over)), double(qBlue(over))};
        for (int k = 0; k < 3; ++k) c[k] = o[k] + (1.0 - a) * c[k];
      }
      m.add(toLab(c[0], c[1], c[2]));
    }
  return m.mean();
}

int bald(const QStringList& cells) {
  TarvekSecondary entry = *TarvekTransformation::secondaryForOption(5);
  BaldRun run;
  entry.make = [&run] { return std::make_unique<MeasuredBald>(&run); };
  TarvekTransformation::setSecondaryForOption(5, entry);
  int failures = 0;
  for (const QString& cell : cells) {
    const QDir dir(cell);
    const QString name = QFileInfo(cell).fileName();
    const QImage working(dir.filePath(QStringLiteral("original.png")));
    const std::optional<FaceMarkers> markers = markersFromLog(dir.filePath(QStringLiteral("filter5.log")));
    if (working.isNull() || !markers) {
      std::printf("%-30s no original.png or no markers with ears and eyebrows in filter5.log\n", qPrintable(name));
      ++failures;
      continue;
    }
    run = BaldRun();
    auto host = std::make_shared<TarvekTransformation>(Image(working), 5);
    ChoicesSnapshot session = EffectRunner::sessionFor(*markers);
    session.originalImage = Image(working);
    session.filterId = 5;
    host->setChoices(session);
    host->runSynchronously();
    if (!run.ran) {
      std::printf("%-30s the effect did not run: %s\n", qPrintable(name), qPrintable(host->error()));
      ++failures;
      continue;
    }
    if (run.hat || run.layer.isNull()) {
      std::printf("%-30s hat (fabric %.2f): no scalp\n", qPrintable(name), run.fabric);
      continue;
    }
    const QImage& W = run.picture;
    const QImage& L = run.layer;
    const PointF across = vectorNormalize(run.eyeR - run.eyeL), up(across.y, -across.x);
    const PointF brows = (run.browL + run.browR) * 0.5f;
    const float e = run.e;

    // The dome: its fully covering pixels.
    LabMean dome;
    for (int y = 0; y < L.height(); ++y)
      for (int x = 0; x < L.width(); ++x) {
        const QRgb p = L.pixel(x, y);
        if (qAlpha(p) < 243) continue;
        const double k = 255.0 / qAlpha(p);
        dome.add(toLab(k * qRed(p), k * qGreen(p), k * qBlue(p)));
      }
    // The skin: the cheeks below the eyes, and the forehead just above the brows where it
    // looks like them (a fringe over it does not).
    LabMean cheeks;
    RGBColor cheekColour;
    {
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (PointF eye : {run.eyeL, run.eyeR})
        for (int dy = -4; dy <= 4; ++dy)
          for (int dx = -12; dx <= 12; ++dx) {
            const PointF p = eye - up * (0.15f * e) + across * float(dx) + up * float(dy);
            if (!W.valid(int(p.x), int(p.y))) continue;
            const QRgb c = W.pixel(int(p.x), int(p.y));
            cheeks.add(lab(c));
            sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c), ++n;
          }
      if (n > 0) cheekColour = RGBColor{uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
    }
    std::vector<Lab> forehead;
    int foreheadTried = 0;
    for (float t = 0.03f * e; t <= 0.12f * e; t += 1.0f)
      for (float s = -0.3f * e; s <= 0.3f * e; s += 1.0f) {
        const PointF p = brows + up * t + across * s;
        if (!W.valid(int(p.x), int(p.y))) continue;
        ++foreheadTried;
        const QRgb c = W.pixel(int(p.x), int(p.y));
        if (SkinLikeness::likeness(RGBColor{uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))}, cheekColour) < 0.5)
          continue;
        forehead.push_back(lab(c));
      }
    // The median of each, so that a shine or a stray hair does not count.
    const bool foreheadSeen = static_cast<int>(forehead.size()) > foreheadTried / 4;
    const Lab skin = foreheadSeen ? medianLab(forehead) : cheeks.mean();
    const Lab domeColour = dome.mean();

    // The join on the forehead: the scalp's coverage up the middle of the face, from the
    // brows to where it is whole.
    float k10 = -1, k90 = -1, top = -1;
    for (float k = 0; k < 2.0f * e; k += 1.0f) {
      const PointF p = brows + up * k;
      const double a = coverage(L, QPoint(int(p.x), int(p.y)));
      if (k10 < 0 && a >= 0.1) k10 = k;
      if (k90 < 0 && a >= 0.9) k90 = k;
      if (k90 >= 0 && a >= 0.5) top = k;
    }
    QString join = QStringLiteral("no join");
    if (k10 >= 0 && k90 >= 0) {
      const Lab above = seenAround(W, L, brows + up * (k90 + 3.0f), 2);
      const Lab below = seenAround(W, L, brows + up * std::max(0.0f, k10 - 3.0f), 2);
      join = QStringLiteral("edge %1 px (%2 % of e), step dE %3")
                 .arg(k90 - k10, 0, 'f', 0)
                 .arg(100.0 * (k90 - k10) / e, 0, 'f', 1)
                 .arg(deltaE(above, below), 0, 'f', 1);
    }

    // The skull: across the head at the dome's middle height, where the picture leaves
    // the backdrop on either side; the dome's own width there.
    QString centring = QStringLiteral("no dome middle");
    if (k90 >= 0 && top > k90) {
      const PointF middle = brows + up * ((k90 + top) / 2.0f);
      const auto domeEdge = [&](float side) {
        float s = 0;
        while (coverage(L, QPoint(int((middle + across * (s * side)).x), int((middle + across * (s * side)).y))) >= 0.5)
          s += 1.0f;
        return s;
      };
      // The backdrop: a block in the picture's top corner on that side. From the
      // picture's edge towards the middle, the skull starts at the first run of 3 pixels
      // unlike it; none when the picture's edge is already unlike it (hair or the head
      // reaching out of the picture).
      const auto skullEdge = [&](float side) -> std::optional<float> {
        const Lab backdrop = seenAround(W, QImage(), PointF(side < 0 ? 6.0f : W.width() - 7.0f, 6.0f), 5);
        float s = 0;
        while (W.valid(int((middle + across * ((s + 1.0f) * side)).x), int((middle + across * ((s + 1.0f) * side)).y)))
          s += 1.0f;
        int run = 0;
        for (const float edge = s; s > 0; s -= 1.0f) {
          const PointF p = middle + across * (s * side);
          run = deltaE(lab(W.pixel(int(p.x), int(p.y))), backdrop) > 15.0 ? run + 1 : 0;
          if (run == 3) return s + 2.0f >= edge ? std::nullopt : std::optional<float>(s + 2.0f);
        }
        return std::nullopt;
      };
      const float domeL = domeEdge(-1), domeR = domeEdge(1);
      const std::optional<float> skullL = skullEdge(-1), skullR = skullEdge(1);
      if (skullL && skullR) {
        const float skullWidth = *skullL + *skullR;
        const float offset = ((domeR - domeL) - (*skullR - *skullL)) / 2.0f;
        centring = QStringLiteral("off the skull's middle %1 % of its width (skull %2 px, dome %3 px)")
                       .arg(100.0 * offset / skullWidth, 0, 'f', 1)
                       .arg(skullWidth, 0, 'f', 0)
                       .arg(domeL + domeR, 0, 'f', 0);
      } else {
        centring = QStringLiteral("skull outline not found (the head meets the picture's edge)");
      }
    }
    std::printf("%-30s fabric %.2f; dome dE %.1f to the %s (dL %+.1f); %s; %s\n", qPrintable(name), run.fabric,
                deltaE(domeColour, skin), foreheadSeen ? "forehead" : "cheeks", domeColour.L - skin.L, qPrintable(join),
                qPrintable(centring));
  }
  TarvekTransformation::resetSecondaries();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 4 && args.at(1) == QLatin1String("fog")) return fog(args.at(2), args.at(3));
  if (args.size() >= 3 && args.at(1) == QLatin1String("bald")) return bald(args.mid(2));
  if (args.size() >= 3 && args.at(1) == QLatin1String("blend"))
    return blend(args.at(2), QDir(args.value(3, QStringLiteral(TARVEK_RESOURCES_DIR))));
  return fail(QStringLiteral("usage: tarvek-sheetmeasure fog ORIGINAL RESULT | blend RESULT [RESOURCES] | bald CELLDIR..."));
}
