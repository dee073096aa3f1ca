// Makes the face blend's other face from the second bundled portrait:
//   tarvek-kpphotogen [RESOURCES]
// reads RESOURCES/sample/grace_hopper.jpg, crops it to the working photo's proportions
// (2:3, its full height, centred on the face as far as the picture allows) and writes
// RESOURCES/images/KPphoto1.jpg and the face's points as RESOURCES/KPphoto1.plist.
// The points are measured with dlib's face detector and 68-point shape model, as the
// application's detector measures them: each eye the mean of its six contour points,
// the mouth the mean of its twenty; the chin is the jaw's lowest contour point.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <cmath>
#include <cstdio>

#include "platform/PropertyList.h"
#include "tools/faceshape/FaceShape.h"
#include "TarvekResourcesDir.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "tarvek-kpphotogen: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QDir resources(app.arguments().value(1, QStringLiteral(TARVEK_RESOURCES_DIR)));
  const QImage portrait(resources.filePath(QStringLiteral("sample/grace_hopper.jpg")));
  if (portrait.isNull()) return fail("cannot read sample/grace_hopper.jpg");

  const std::optional<std::vector<QPointF>> shape = FaceShape::measure(portrait);
  if (!shape) return fail("expected exactly one face, measured by the 68-point shape model");

  QPointF eyeL = FaceShape::meanOf(*shape, 36, 41), eyeR = FaceShape::meanOf(*shape, 42, 47);
  if (eyeR.x() < eyeL.x()) std::swap(eyeL, eyeR);
  const QPointF mouth = FaceShape::meanOf(*shape, 48, 67);
  const QPointF chin = (*shape)[8];

  // 2:3 at the portrait's full height, the eyes' middle centred.
  const int height = portrait.height();
  const int width = std::min(portrait.width(), height * 2 / 3);
  const double middle = (eyeL.x() + eyeR.x()) / 2.0;
  const int left = std::clamp(static_cast<int>(std::lround(middle - width / 2.0)), 0, portrait.width() - width);
  const QImage crop = portrait.copy(left, 0, width, height);
  const auto inCrop = [left](QPointF p) { return QPointF(p.x() - left, p.y()); };

  QVariantMap points;
  const std::pair<const char*, QPointF> named[] = {
      {"eyeLPos", inCrop(eyeL)}, {"eyeRPos", inCrop(eyeR)}, {"mouthPos", inCrop(mouth)}, {"chinPos", inCrop(chin)}};
  for (const auto& [name, p] : named) {
    points.insert(QString::fromLatin1(name) + 'X', std::round(p.x() * 10.0) / 10.0);
    points.insert(QString::fromLatin1(name) + 'Y', std::round(p.y() * 10.0) / 10.0);
  }

  QSaveFile photo(resources.filePath(QStringLiteral("images/KPphoto1.jpg")));
  if (!photo.open(QIODevice::WriteOnly) || !crop.save(&photo, "JPG", 92) || !photo.commit())
    return fail("cannot write images/KPphoto1.jpg");
  QString error;
  const QByteArray xml = PropertyList::toXml(points, &error);
  QSaveFile list(resources.filePath(QStringLiteral("KPphoto1.plist")));
  if (xml.isEmpty() || !list.open(QIODevice::WriteOnly) || list.write(xml) != xml.size() || !list.commit())
    return fail("cannot write KPphoto1.plist");
  std::printf("KPphoto1: %d x %d from x %d; eyes (%.1f, %.1f) (%.1f, %.1f), mouth (%.1f, %.1f), chin (%.1f, %.1f)\n",
              width, height, left, inCrop(eyeL).x(), eyeL.y(), inCrop(eyeR).x(), eyeR.y(), inCrop(mouth).x(), mouth.y(),
              inCrop(chin).x(), chin.y());
  return 0;
}
