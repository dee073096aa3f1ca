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
//     the dome's outline against the backdrop and the hair (the width over which its
//     coverage falls, and the steepest colour step of the result across it); how much
//     darker than the skin the forehead between the brows and the whole dome is left;
//     and how far the dome's middle lies from the skull's, at the dome's middle height,
//     where the picture leaves the backdrop on either side.
//   tarvek-sheetmeasure chin CELLDIR...
//     the fattening's chin pictures (filters 0 and 1), for each contact-sheet cell folder
//     (its original.png and a log's markers line): the filter runs again and its
//     picture pass is watched. Printed, over the pixels the chin pictures darken by
//     1 or more: their count, the mean change of CIELAB L*, a* and b*, and how much the
//     chroma per lightness (C* / (L* + 16), which a mere loss of light keeps) rises.
//   tarvek-sheetmeasure glamour CELLDIR...
//     the glamour effect's mouth, for each contact-sheet cell folder (original.png,
//     RavelleTransformation.png and its log's markers line; the zoom that fits the hair
//     is found and undone): around the mouth, the teeth (pixels of the photo clearly
//     lighter and greyer than most there) and how their CIELAB colour moved (a* up is
//     lipstick on them), the share changed by more than dE 10; and the lips and skin
//     around (a* up is the make-up).
//   tarvek-sheetmeasure ageing BEFORE AFTER [EYES] [MAP.png]
//     the ageing's white hair against the picture it worked on (the working photo for
//     the effect alone, the fattening's result for filter 2, so that only the ageing's
//     own change is seen):
//     - the backdrop band around the head: backdrop pixels (found from the picture's
//       top and upper sides through smooth colours close to the backdrop's) 8 to 64
//       pixels from anything else and above the mouth, where no warp moves an
//       outline; how much lighter AFTER is there, in the mean and in the worst
//       32-pixel block;
//     - the hair: what got 20 or more lighter above the mouth, outside the backdrop
//       and the face's skin; how much of its local contrast (the spread of lightness
//       over 5 x 5 pixels) is kept, overall and in its flattest 32-pixel block, and
//       how much of it is clipped white;
//     - what of the face's skin (its colour inside an ellipse from the forehead to the
//       chin) or of the backdrop turned white (40 or more lighter);
//     - the hair as BEFORE shows it, whatever the ageing took for hair: pixels around
//       the head above the mouth, outside the backdrop, the skin and the eyes, brows
//       and nose, of hair's warm colour and darker than the skin (or than 110 on dark
//       skin). The share of them greyed (20 or more lighter), and how evenly: over
//       16-pixel blocks that are a quarter or more such hair, the median and the tenth
//       percentile of the blocks' mean lightening and the share of blocks lightened by
//       less than 20 (patches of hair left as it was). The dark backdrop right beside
//       a bald skull and a warm dark hat count too: the figure speaks of heads of hair.
//     EYES "x,y,x,y" are the eye markers (tarvek-render prints them), which place the
//     face, the skin sample below the eyes and the mouth; without them the face is
//     taken where a face-centred working photo has it. MAP.png shows the band (blue),
//     the hair (green), the skin (red), what turned white outside the hair (white) and
//     the picture's hair that was not greyed (orange).
// The pictures of `fog` and `ageing` are each the same size (tarvek-render's working
// photo and results).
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
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "core/engine/DunmirTransformation.h"
#include "core/engine/FaceMarkers.h"
#include "core/engine/HairExtractor.h"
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
  bool skinHuedCloth = false;
  QImage picture;  // the warped picture the scalp is laid on, upright
  QImage layer;    // the scalp, premultiplied, the picture's size
  QImage result;   // what the picture pass returned, upright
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
    run_->result = out.uprightBitmap().convertToFormat(QImage::Format_RGB32);
    run_->layer = run_->hat ? QImage() : scalpLayer();
    run_->eyeL = f->originalEyeLPos(), run_->eyeR = f->originalEyeRPos();
    run_->browL = f->originalEyebrowLPos(), run_->browR = f->originalEyebrowRPos();
    run_->e = f->earsDistance();
    run_->fabric = HatDetector::fabricShare(image, run_->eyeL, run_->eyeR, run_->browL, run_->browR, run_->e);
    run_->skinHuedCloth =
        HatDetector::skinHuedClothCovers(image, run_->eyeL, run_->eyeR, run_->browL, run_->browR, run_->e);
    return out;
  }

 private:
  BaldRun* run_;
};

// The markers of tarvek-render's "markers:" line: eyes, mouth, chin, and with
// `withEarsAndBrows` the ears and eyebrows too (the line has them for filter 5 only).
std::optional<FaceMarkers> markersFromLog(const QString& path, bool withEarsAndBrows = true) {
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
    if (p.size() != 8 && (withEarsAndBrows || p.size() != 4)) return std::nullopt;
    FaceMarkers markers{};
    markers.eyeL = p[0], markers.eyeR = p[1], markers.mouth = p[2], markers.chin = p[3];
    if (p.size() == 8) markers.earL = p[4], markers.earR = p[5], markers.eyebrowL = p[6], markers.eyebrowR = p[7];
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
      std::printf("%-30s hat (fabric %.2f%s): no scalp\n", qPrintable(name), run.fabric,
                  run.skinHuedCloth ? ", a skin-hued cloth" : "");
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

    // The dome's outline above the eye line: along rays from the dome's middle, from
    // straight up to 75 degrees either side, how far coverage takes to fall from 90 %
    // to 10 %, and the steepest colour step per pixel of the result across it.
    QString outline = QStringLiteral("no outline");
    if (k90 >= 0 && top > k90) {
      const PointF middle = brows + up * ((k90 + top) / 2.0f);
      std::vector<double> widths, steps;
      for (int degrees = -75; degrees <= 75; degrees += 5) {
        const double t = degrees * M_PI / 180.0;
        const PointF ray = up * float(std::cos(t)) + across * float(std::sin(t));
        float inner = -1, outer = -1;
        for (float k = 0; k < 2.0f * e; k += 1.0f) {
          const double a = coverage(L, QPoint(int((middle + ray * k).x), int((middle + ray * k).y)));
          if (a >= 0.9) inner = k, outer = -1;
          else if (inner >= 0 && outer < 0 && a < 0.1) outer = k;
        }
        if (inner < 0 || outer < 0) continue;
        widths.push_back((outer - inner) / e);
        double steepest = 0;
        for (float k = inner - 6.0f; k <= outer + 6.0f; k += 1.0f) {
          const PointF p = middle + ray * k, q = middle + ray * (k + 2.0f);
          if (!run.result.valid(int(p.x), int(p.y)) || !run.result.valid(int(q.x), int(q.y))) continue;
          steepest = std::max(steepest, deltaE(lab(run.result.pixel(int(p.x), int(p.y))),
                                               lab(run.result.pixel(int(q.x), int(q.y)))) / 2.0);
        }
        steps.push_back(steepest);
      }
      if (!widths.empty()) {
        const auto medianOf = [](std::vector<double> v) {
          std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
          return v[v.size() / 2];
        };
        outline = QStringLiteral("outline edge %1 % of e (narrowest %2 %), steepest step dE %3/px (worst %4)")
                      .arg(100.0 * medianOf(widths), 0, 'f', 1)
                      .arg(100.0 * *std::min_element(widths.begin(), widths.end()), 0, 'f', 1)
                      .arg(medianOf(steps), 0, 'f', 1)
                      .arg(*std::max_element(steps.begin(), steps.end()), 0, 'f', 1);
      }
    }

    // The forehead between the brows and the whole dome, in the result: how much darker
    // than the skin it is (a fringe left under the dome shows as a dark band).
    QString band = QStringLiteral("no band");
    if (k90 >= 0) {
      LabMean seen;
      for (float t = 0.05f * e; t <= k90; t += 1.0f)
        for (float s = -0.25f * e; s <= 0.25f * e; s += 1.0f) {
          const PointF p = brows + up * t + across * s;
          if (run.result.valid(int(p.x), int(p.y))) seen.add(lab(run.result.pixel(int(p.x), int(p.y))));
        }
      if (seen.n > 0) band = QStringLiteral("band above the brows dL %1").arg(seen.mean().L - skin.L, 0, 'f', 1, QLatin1Char('+'));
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
    std::printf("%-30s fabric %.2f; dome dE %.1f to the %s (dL %+.1f); %s; %s; %s; %s\n", qPrintable(name),
                run.fabric, deltaE(domeColour, skin), foreheadSeen ? "forehead" : "cheeks", domeColour.L - skin.L,
                qPrintable(join), qPrintable(outline), qPrintable(band), qPrintable(centring));
  }
  TarvekTransformation::resetSecondaries();
  return failures == 0 ? 0 : 1;
}

// --- chin: the fattening's chin pictures against the skin they darken ----------

// The fattening as a run makes it, keeping the warped picture its picture pass gets
// and that picture with the chin pictures multiplied onto it.
class MeasuredChin : public TarvekTransformation {
 public:
  using TarvekTransformation::TarvekTransformation;
  Image doImageTransformOnImage(const Image& image) override {
    const Image out = TarvekTransformation::doImageTransformOnImage(image);
    before = image.uprightBitmap().convertToFormat(QImage::Format_RGB32);
    after = out.uprightBitmap().convertToFormat(QImage::Format_RGB32);
    return out;
  }
  QImage before, after;
};

// Chroma against lightness as a physical shadow keeps it: a darkening of the light
// alone scales C* and L* + 16 alike.
double chromaPerLightness(const Lab& c) { return std::hypot(c.a, c.b) / (c.L + 16.0); }

int chin(const QStringList& cells) {
  int failures = 0;
  for (const QString& cell : cells) {
    const QDir dir(cell);
    const QString name = QFileInfo(cell).fileName();
    const QImage working(dir.filePath(QStringLiteral("original.png")));
    std::optional<FaceMarkers> markers;
    for (const QString& log : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
      if (!markers) markers = markersFromLog(dir.filePath(log), false);
    if (working.isNull() || !markers) {
      std::printf("%-30s no original.png or no markers in a log\n", qPrintable(name));
      ++failures;
      continue;
    }
    for (int option : {0, 1}) {
      auto run = std::make_shared<MeasuredChin>(Image(working), option);
      ChoicesSnapshot session = EffectRunner::sessionFor(*markers);
      session.originalImage = Image(working);
      session.filterId = option;
      run->setChoices(session);
      run->runSynchronously();
      if (run->before.isNull() || run->after.size() != run->before.size()) {
        std::printf("%-30s filter %d did not run: %s\n", qPrintable(name), option, qPrintable(run->error()));
        ++failures;
        continue;
      }
      // The pixels the chin pictures darken, and how: lightness, and the colour's
      // chroma against its lightness (a rise is a shadow turning the skin's own colour
      // deeper than a shadow would: maroon on ruddy skin).
      LabMean was, is;
      double ratioWas = 0, ratioIs = 0, darkest = 0;
      for (int y = 0; y < run->before.height(); ++y)
        for (int x = 0; x < run->before.width(); ++x) {
          const Lab b = lab(run->before.pixel(x, y)), a = lab(run->after.pixel(x, y));
          if (a.L - b.L > -1.0) continue;
          was.add(b), is.add(a);
          ratioWas += chromaPerLightness(b), ratioIs += chromaPerLightness(a);
          darkest = std::min(darkest, a.L - b.L);
        }
      if (was.n == 0) {
        std::printf("%-30s filter %d: nothing darkened\n", qPrintable(name), option);
        continue;
      }
      const Lab b = was.mean(), a = is.mean();
      std::printf("%-30s filter %d: %6d pixels darkened, L* %+.1f (at most %+.1f), a* %+.1f b* %+.1f, "
                  "chroma per lightness %+.1f %%\n",
                  qPrintable(name), option, was.n, a.L - b.L, darkest, a.a - b.a, a.b - b.b,
                  100.0 * (ratioIs / ratioWas - 1.0));
    }
  }
  return failures == 0 ? 0 : 1;
}

// --- glamour: the mouth's make-up against an open mouth's teeth -----------------

// Glamour zooms its picture to fit the hair: enlarged by a factor about the middle of
// the bottom edge. The factor, between 1 and 2, that lays the photo best over the
// result where nothing else moves it: the clothes and neck in the middle of the bottom
// quarter. The glamour also lightens the skin there, so the photo's and the result's
// steps of lightness from pixel to pixel are compared, not the lightness itself: an
// evenly lightened neck still matches its own outline and the collar's.
double glamourZoom(const QImage& photo, const QImage& result) {
  const int W = photo.width(), H = photo.height();
  const auto source = [W, H](double x, double y, double f) {
    return QPoint(int(std::floor((x - W / 2.0) / f + W / 2.0)), int(std::floor(H - (H - y) / f)));
  };
  constexpr int kStep = 2;
  double best = 1.0, bestCost = INFINITY;
  for (double f = 1.0; f <= 2.0; f += 0.002) {
    double cost = 0;
    int n = 0;
    for (int y = 3 * H / 4; y + kStep < H; y += 2)
      for (int x = 3 * W / 10; x < 7 * W / 10; x += 2) {
        const QPoint at = source(x + 0.5, y + 0.5, f), right = source(x + kStep + 0.5, y + 0.5, f),
                     below = source(x + 0.5, y + kStep + 0.5, f);
        if (!photo.valid(at) || !photo.valid(right) || !photo.valid(below)) continue;
        const double there = lightness(photo.pixel(at)), here = lightness(result.pixel(x, y));
        cost += std::abs((lightness(photo.pixel(right)) - there) - (lightness(result.pixel(x + kStep, y)) - here)) +
                std::abs((lightness(photo.pixel(below)) - there) - (lightness(result.pixel(x, y + kStep)) - here));
        ++n;
      }
    if (n > 0 && cost / n < bestCost) bestCost = cost / n, best = f;
  }
  return best;
}

int glamour(const QStringList& cells) {
  int failures = 0;
  for (const QString& cell : cells) {
    const QDir dir(cell);
    const QString name = QFileInfo(cell).fileName();
    const QImage working = QImage(dir.filePath(QStringLiteral("original.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage result =
        QImage(dir.filePath(QStringLiteral("RavelleTransformation.png"))).convertToFormat(QImage::Format_RGB32);
    const std::optional<FaceMarkers> markers =
        markersFromLog(dir.filePath(QStringLiteral("RavelleTransformation.log")), false);
    if (working.isNull() || result.size() != working.size() || !markers) {
      std::printf("%-30s no original.png, RavelleTransformation.png or markers in its log\n", qPrintable(name));
      ++failures;
      continue;
    }
    // Around the mouth: half an eye distance and more either side, a third of it above
    // and below, along the eye line.
    const PointF across = vectorNormalize(markers->eyeR - markers->eyeL), down(-across.y, across.x);
    const float d = pointDistance(markers->eyeL, markers->eyeR);
    const double f = glamourZoom(working, result);
    const int W = working.width(), H = working.height();
    // Around the mouth, the photo's colours and the result's at the same place.
    std::vector<std::pair<Lab, Lab>> around;
    std::vector<double> lightnesses, chromas;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const PointF v = PointF(x + 0.5f, y + 0.5f) - markers->mouth;
        const float u = v.x * across.x + v.y * across.y, w = v.x * down.x + v.y * down.y;
        if (std::abs(u) > 0.6f * d || std::abs(w) > 0.33f * d) continue;
        const QPoint there(int(std::floor((x + 0.5 - W / 2.0) * f + W / 2.0)), int(std::floor(H - (H - y - 0.5) * f)));
        if (!result.valid(there)) continue;
        around.emplace_back(lab(working.pixel(x, y)), lab(result.pixel(there)));
        lightnesses.push_back(around.back().first.L);
        chromas.push_back(std::hypot(around.back().first.a, around.back().first.b));
      }
    if (around.empty()) {
      std::printf("%-30s the mouth is off the picture\n", qPrintable(name));
      ++failures;
      continue;
    }
    const auto median = [](std::vector<double> v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    // Teeth: clearly lighter and greyer than the skin and lips around, which are most
    // of the square.
    const double skinL = median(lightnesses), skinC = median(chromas);
    LabMean teethWas, teethIs, restWas, restIs;
    int painted = 0;
    for (const auto& [b, a] : around) {
      if (b.L >= skinL + 8.0 && std::hypot(b.a, b.b) <= 0.6 * skinC) {
        teethWas.add(b), teethIs.add(a);
        painted += deltaE(a, b) > 10.0;
      } else {
        restWas.add(b), restIs.add(a);
      }
    }
    const Lab tb = teethWas.mean(), ta = teethIs.mean(), rb = restWas.mean(), ra = restIs.mean();
    std::printf("%-30s zoom %.3f, teeth %5d pixels: a* %+.1f b* %+.1f L* %+.1f, changed by dE > 10: %4.1f %%; "
                "lips and skin around: a* %+.1f L* %+.1f\n",
                qPrintable(name), f, teethWas.n, ta.a - tb.a, ta.b - tb.b, ta.L - tb.L,
                teethWas.n > 0 ? 100.0 * painted / teethWas.n : 0.0, ra.a - rb.a, ra.L - rb.L);
  }
  return failures == 0 ? 0 : 1;
}

// --- ageing -------------------------------------------------------------------

// The per-channel median of some colours (black for none).
QRgb medianOf(const std::vector<QRgb>& colours) {
  if (colours.empty()) return qRgb(0, 0, 0);
  std::vector<int> ch[3];
  for (QRgb p : colours) {
    ch[0].push_back(qRed(p));
    ch[1].push_back(qGreen(p));
    ch[2].push_back(qBlue(p));
  }
  int m[3];
  for (int k = 0; k < 3; ++k) {
    std::nth_element(ch[k].begin(), ch[k].begin() + ch[k].size() / 2, ch[k].end());
    m[k] = ch[k][ch[k].size() / 2];
  }
  return qRgb(m[0], m[1], m[2]);
}

// One value per pixel of a picture.
template <typename T>
struct Plane {
  int width = 0, height = 0;
  std::vector<T> v;
  Plane(int w, int h, T fill) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
  T& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
  T at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

double colourDistance(QRgb a, QRgb b) {
  return std::sqrt(double(qRed(a) - qRed(b)) * (qRed(a) - qRed(b)) + double(qGreen(a) - qGreen(b)) * (qGreen(a) - qGreen(b)) +
                   double(qBlue(a) - qBlue(b)) * (qBlue(a) - qBlue(b)));
}

// The spread of lightness over the 5 x 5 pixels around each pixel.
Plane<double> localContrast(const QImage& picture) {
  const int w = picture.width(), h = picture.height();
  Plane<double> out(w, h, 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0, squares = 0;
      int n = 0;
      for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
        for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx, ++n) {
          const double l = lightness(picture.pixel(xx, yy));
          sum += l;
          squares += l * l;
        }
      out.at(x, y) = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    }
  return out;
}

// The backdrop: what a fill reaches from the top edge and the sides' upper half,
// stepping only between smooth neighbours of nearly one colour and staying near the
// colour of the edge pixel it started from. Measured on a copy softened over 5 x 5
// pixels, so that a photo's grain or a JPEG's blocks do not stop it.
Plane<char> backdropOf(const QImage& picture) {
  const int w = picture.width(), h = picture.height();
  QImage soft = picture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum[3] = {0, 0, 0}, n = 0;
      for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
        for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx, ++n) {
          const QRgb p = picture.pixel(xx, yy);
          sum[0] += qRed(p);
          sum[1] += qGreen(p);
          sum[2] += qBlue(p);
        }
      soft.setPixel(x, y, qRgb(sum[0] / n, sum[1] / n, sum[2] / n));
    }
  constexpr double kStep = 8.0, kFromSeed = 22.0, kSmooth = 3.0;
  // A backdrop is smooth where hair, even dark hair beside a dark backdrop, has strands.
  const Plane<double> spread = localContrast(soft);
  Plane<char> backdrop(w, h, 0);
  Plane<QRgb> seedOf(w, h, 0);
  std::vector<std::pair<int, int>> todo;
  const auto seed = [&](int x, int y) {
    if (backdrop.at(x, y)) return;
    backdrop.at(x, y) = 1;
    seedOf.at(x, y) = soft.pixel(x, y);
    todo.emplace_back(x, y);
  };
  // Edge pixels start the fill when they are of their edge's most common colour (the
  // per-channel median of the top, of the left side and of the right side apart), not
  // a hat, hair or a flag's stripe that reaches the edge.
  std::vector<std::pair<int, int>> top, left, right;
  for (int x = 0; x < w; ++x) top.emplace_back(x, 0);
  for (int y = 1; y < h / 2; ++y) {
    left.emplace_back(0, y);
    right.emplace_back(w - 1, y);
  }
  for (const auto* edge : {&top, &left, &right}) {
    std::vector<QRgb> colours;
    for (const auto& [x, y] : *edge) colours.push_back(soft.pixel(x, y));
    const QRgb common = medianOf(colours);
    for (const auto& [x, y] : *edge)
      if (colourDistance(soft.pixel(x, y), common) <= kFromSeed) seed(x, y);
  }
  // As smooth as the backdrop at the edge is (a JPEG's noise on a plain wall is more
  // than a studio backdrop's), and half as much again.
  std::vector<double> seedSpreads;
  for (const auto& [x, y] : todo) seedSpreads.push_back(spread.at(x, y));
  std::nth_element(seedSpreads.begin(), seedSpreads.begin() + seedSpreads.size() / 2, seedSpreads.end());
  const double smooth = seedSpreads.empty() ? kSmooth : std::max(kSmooth, 1.5 * seedSpreads[seedSpreads.size() / 2]);
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    const QRgb here = soft.pixel(x, y), from = seedOf.at(x, y);
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || backdrop.at(nx, ny)) continue;
      const QRgb there = soft.pixel(nx, ny);
      if (colourDistance(there, here) > kStep || colourDistance(there, from) > kFromSeed ||
          spread.at(nx, ny) > smooth)
        continue;
      backdrop.at(nx, ny) = 1;
      seedOf.at(nx, ny) = from;
      todo.emplace_back(nx, ny);
    }
  }
  return backdrop;
}

// Distance in pixels (3-4 chamfer, about Euclidean) from each pixel to the nearest one
// where `from` is 0.
Plane<int> distanceFromOthers(const Plane<char>& from) {
  const int w = from.width, h = from.height;
  constexpr int kFar = 1 << 28;
  Plane<int> d(w, h, kFar);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!from.at(x, y)) {
        d.at(x, y) = 0;
        continue;
      }
      int best = d.at(x, y);
      if (x > 0) best = std::min(best, d.at(x - 1, y) + 3);
      if (y > 0) best = std::min(best, d.at(x, y - 1) + 3);
      if (x > 0 && y > 0) best = std::min(best, d.at(x - 1, y - 1) + 4);
      if (x + 1 < w && y > 0) best = std::min(best, d.at(x + 1, y - 1) + 4);
      d.at(x, y) = best;
    }
  for (int y = h; y-- > 0;)
    for (int x = w; x-- > 0;) {
      int best = d.at(x, y);
      if (x + 1 < w) best = std::min(best, d.at(x + 1, y) + 3);
      if (y + 1 < h) best = std::min(best, d.at(x, y + 1) + 3);
      if (x + 1 < w && y + 1 < h) best = std::min(best, d.at(x + 1, y + 1) + 4);
      if (x > 0 && y + 1 < h) best = std::min(best, d.at(x - 1, y + 1) + 4);
      d.at(x, y) = best;
    }
  for (int& v : d.v) v = v >= kFar ? kFar : v / 3;
  return d;
}

// Whether a colour is the face's skin: its share of red and of green near the skin
// sample's (a shadow or a highlight keeps them) and a lightness from its shadows to
// its highlights.
bool skinLike(QRgb p, QRgb skin) {
  const double s = qRed(p) + qGreen(p) + qBlue(p), k = qRed(skin) + qGreen(skin) + qBlue(skin);
  if (s <= 0.0 || k <= 0.0) return false;
  const double chroma = std::hypot(qRed(p) / s - qRed(skin) / k, qGreen(p) / s - qGreen(skin) / k);
  return chroma < 0.035 && s / k > 0.55 && s / k < 1.5;
}

// The per-channel median of the square of `radius` around a point.
QRgb medianAround(const QImage& picture, QPointF centre, int radius) {
  std::vector<QRgb> colours;
  for (int y = int(centre.y()) - radius; y <= int(centre.y()) + radius; ++y)
    for (int x = int(centre.x()) - radius; x <= int(centre.x()) + radius; ++x)
      if (picture.valid(x, y)) colours.push_back(picture.pixel(x, y));
  return medianOf(colours);
}

int ageing(const QString& beforePath, const QString& afterPath, const QString& eyesText, const QString& mapPath) {
  const QImage before = QImage(beforePath).convertToFormat(QImage::Format_RGB32);
  const QImage after = QImage(afterPath).convertToFormat(QImage::Format_RGB32);
  if (before.isNull() || after.isNull() || before.size() != after.size())
    return fail(QStringLiteral("ageing needs two readable pictures of one size"));
  const int w = before.width(), h = before.height();
  // The eyes, given or where a face-centred working photo has them.
  QPointF eyeL(0.4 * w, 0.365 * h), eyeR(0.656 * w, 0.37 * h);
  if (!eyesText.isEmpty()) {
    const QStringList v = eyesText.split(QLatin1Char(','));
    bool ok = v.size() == 4;
    double n[4] = {0, 0, 0, 0};
    for (int i = 0; ok && i < 4; ++i) n[i] = v.at(i).toDouble(&ok);
    if (!ok) return fail(QStringLiteral("EYES are \"x,y,x,y\", not %1").arg(eyesText));
    eyeL = QPointF(n[0], n[1]);
    eyeR = QPointF(n[2], n[3]);
  }
  const double d = std::max(1.0, std::hypot(eyeR.x() - eyeL.x(), eyeR.y() - eyeL.y()));
  const QPointF eyes = (eyeL + eyeR) / 2.0;
  // The band and the hair stop at the mouth: lower down the ageing's jowls move the
  // face's outline.
  const double mouthY = eyes.y() + 0.9 * d;
  // The face: an ellipse from three quarters of an eye distance above the eyes (hair
  // over the top of the head is often of the skin's hue) to the chin.
  const auto inFace = [&](int x, int y) {
    const double dx = (x - eyes.x()) / d, dy = (y - eyes.y() - 0.5 * d) / (1.25 * d);
    return dx * dx + dy * dy <= 1.0;
  };
  // The skin below each eye (below glasses too); a pixel is skin when it is like either.
  const QRgb skinL = medianAround(before, eyeL + QPointF(0.0, 0.75 * d), static_cast<int>(0.12 * d));
  const QRgb skinR = medianAround(before, eyeR + QPointF(0.0, 0.75 * d), static_cast<int>(0.12 * d));

  const Plane<char> backdrop = backdropOf(before);
  const Plane<int> fromHead = distanceFromOthers(backdrop);
  const Plane<double> contrastBefore = localContrast(before), contrastAfter = localContrast(after);

  // Band sums, overall and per 32-pixel block.
  constexpr int kBlock = 32;
  const int bw = (w + kBlock - 1) / kBlock, bh = (h + kBlock - 1) / kBlock;
  std::vector<double> blockChange(static_cast<size_t>(bw) * bh, 0.0);
  std::vector<int> blockCount(static_cast<size_t>(bw) * bh, 0);
  std::vector<double> blockHairBefore(blockChange.size(), 0.0), blockHairAfter(blockChange.size(), 0.0);
  std::vector<int> blockHair(blockChange.size(), 0);
  double bandChange = 0, hairBefore = 0, hairAfter = 0;
  int band = 0, hair = 0, hairClipped = 0, skinWhite = 0, backdropWhite = 0, skin = 0;
  // The picture's own hair, in 16-pixel blocks.
  constexpr int kHairBlock = 16;
  const int hw = (w + kHairBlock - 1) / kHairBlock, hh = (h + kHairBlock - 1) / kHairBlock;
  std::vector<double> shownHairChange(static_cast<size_t>(hw) * hh, 0.0);
  std::vector<int> shownHairCount(shownHairChange.size(), 0);
  int shownHair = 0, shownHairGreyed = 0;
  const double skinLightness = (lightness(skinL) + lightness(skinR)) / 2.0;
  const auto inShownHair = [&](int x, int y, QRgb b) {
    if (y >= mouthY || std::hypot(x - eyes.x(), y - eyes.y()) > 2.3 * d) return false;
    // The eyes, brows, nose and glasses between them.
    if (std::abs(x - eyes.x()) < 0.9 * d && y > eyes.y() - 0.4 * d) return false;
    const RGBColor c{static_cast<uint8_t>(qRed(b)), static_cast<uint8_t>(qGreen(b)), static_cast<uint8_t>(qBlue(b))};
    // Dark and brown hair; on dark skin, hair as dark as the skin.
    return HairExtractor::hairColoured(c) && lightness(b) < std::max(skinLightness - 25.0, 110.0);
  };
  QImage map(before.size(), QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb b = before.pixel(x, y), a = after.pixel(x, y);
      const double change = lightness(a) - lightness(b);
      const bool isBackdrop = backdrop.at(x, y);
      const bool isSkin = !isBackdrop && inFace(x, y) && (skinLike(b, skinL) || skinLike(b, skinR));
      const bool white = change >= 40.0;
      const int gray = static_cast<int>(lightness(b) / 3);
      QRgb shown = qRgb(gray, gray, gray);
      skin += isSkin;
      const bool shownAsHair = !isBackdrop && !isSkin && inShownHair(x, y, b);
      if (shownAsHair) {
        ++shownHair;
        shownHairGreyed += change >= 20.0;
        const size_t k = static_cast<size_t>(y / kHairBlock) * hw + x / kHairBlock;
        shownHairChange[k] += change;
        ++shownHairCount[k];
      }
      if (isBackdrop) {
        const int dist = fromHead.at(x, y);
        if (dist >= 8 && dist <= 64 && y < mouthY) {
          bandChange += change;
          ++band;
          const size_t k = static_cast<size_t>(y / kBlock) * bw + x / kBlock;
          blockChange[k] += change;
          ++blockCount[k];
          shown = qRgb(gray, gray, 160);
        }
        backdropWhite += white;
      } else if (isSkin) {
        skinWhite += white;
        shown = qRgb(160, gray, gray);
      } else if (change >= 20.0 && y < mouthY) {
        ++hair;
        hairBefore += contrastBefore.at(x, y);
        hairAfter += contrastAfter.at(x, y);
        hairClipped += lightness(a) >= 250.0;
        const size_t k = static_cast<size_t>(y / kBlock) * bw + x / kBlock;
        blockHairBefore[k] += contrastBefore.at(x, y);
        blockHairAfter[k] += contrastAfter.at(x, y);
        ++blockHair[k];
        shown = qRgb(gray, 160, gray);
      }
      if (shownAsHair && change < 20.0) shown = qRgb(230, 140, 0);
      if (white && (isBackdrop || isSkin)) shown = qRgb(255, 255, 255);
      map.setPixel(x, y, shown);
    }
  double worst = 0;
  int worstX = -1, worstY = -1;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const size_t k = static_cast<size_t>(by) * bw + bx;
      // A block counts when a quarter of it is band: a few pixels of an island of
      // smooth hair taken for backdrop say nothing.
      if (blockCount[k] < kBlock * kBlock / 4) continue;
      const double mean = blockChange[k] / blockCount[k];
      if (std::abs(mean) > std::abs(worst)) {
        worst = mean;
        worstX = bx * kBlock;
        worstY = by * kBlock;
      }
    }
  // The flattest 32-pixel block of the hair: where a quarter of it or more is hair.
  double flattest = INFINITY;
  int flatX = -1, flatY = -1;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const size_t k = static_cast<size_t>(by) * bw + bx;
      if (blockHair[k] < kBlock * kBlock / 4 || blockHairBefore[k] <= 0.0) continue;
      const double kept = blockHairAfter[k] / blockHairBefore[k];
      if (kept < flattest) {
        flattest = kept;
        flatX = bx * kBlock;
        flatY = by * kBlock;
      }
    }
  if (band > 0)
    std::printf("band %d pixels: mean lightness change %+.1f, worst 32-pixel block %+.1f at (%d, %d)\n", band,
                bandChange / band, worst, worstX, worstY);
  else
    std::printf("band: no backdrop found around the head\n");
  if (hair > 0)
    std::printf(
        "hair %d pixels lightened: local contrast kept %.0f %% (%.1f -> %.1f), in its flattest 32-pixel block %.0f %% "
        "at (%d, %d); clipped white %.1f %%\n",
        hair, 100.0 * hairAfter / std::max(1e-9, hairBefore), hairBefore / hair, hairAfter / hair,
        std::isfinite(flattest) ? 100.0 * flattest : 100.0, flatX, flatY, 100.0 * hairClipped / hair);
  else
    std::printf("hair: nothing lightened\n");
  std::printf("turned white outside the hair: skin %d pixels (%.2f %% of it), backdrop %d pixels\n", skinWhite,
              skin > 0 ? 100.0 * skinWhite / skin : 0.0, backdropWhite);
  std::vector<double> blocks;
  for (size_t k = 0; k < shownHairChange.size(); ++k)
    if (shownHairCount[k] >= kHairBlock * kHairBlock / 4) blocks.push_back(shownHairChange[k] / shownHairCount[k]);
  if (shownHair > 0 && !blocks.empty()) {
    std::sort(blocks.begin(), blocks.end());
    const auto under = std::count_if(blocks.begin(), blocks.end(), [](double v) { return v < 20.0; });
    std::printf(
        "picture's hair %d pixels: greyed %.0f %%; over %zu 16-pixel blocks lightened by %.1f (median), %.1f (tenth "
        "percentile), %.0f %% of them by less than 20\n",
        shownHair, 100.0 * shownHairGreyed / shownHair, blocks.size(), blocks[blocks.size() / 2], blocks[blocks.size() / 10],
        100.0 * double(under) / double(blocks.size()));
  } else {
    std::printf("picture's hair: none found\n");
  }
  if (!mapPath.isEmpty() && !map.save(mapPath)) return fail(QStringLiteral("cannot write %1").arg(mapPath));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 4 && args.at(1) == QLatin1String("fog")) return fog(args.at(2), args.at(3));
  if (args.size() >= 3 && args.at(1) == QLatin1String("bald")) return bald(args.mid(2));
  if (args.size() >= 3 && args.at(1) == QLatin1String("chin")) return chin(args.mid(2));
  if (args.size() >= 3 && args.at(1) == QLatin1String("glamour")) return glamour(args.mid(2));
  if (args.size() >= 3 && args.at(1) == QLatin1String("blend"))
    return blend(args.at(2), QDir(args.value(3, QStringLiteral(TARVEK_RESOURCES_DIR))));
  if (args.size() >= 4 && args.at(1) == QLatin1String("ageing"))
    return ageing(args.at(2), args.at(3), args.value(4), args.value(5));
  return fail(QStringLiteral("usage: tarvek-sheetmeasure fog ORIGINAL RESULT | blend RESULT [RESOURCES] | bald CELLDIR... | "
                             "chin CELLDIR... | glamour CELLDIR... | ageing BEFORE AFTER [EYES] [MAP.png]"));
}
