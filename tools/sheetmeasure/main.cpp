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
// Both pictures of `fog` are the same size (tarvek-render's working photo and result).
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 4 && args.at(1) == QLatin1String("fog")) return fog(args.at(2), args.at(3));
  if (args.size() >= 3 && args.at(1) == QLatin1String("blend"))
    return blend(args.at(2), QDir(args.value(3, QStringLiteral(TARVEK_RESOURCES_DIR))));
  return fail(QStringLiteral("usage: tarvek-sheetmeasure fog ORIGINAL RESULT | blend RESULT [RESOURCES]"));
}
