#include "core/engine/FaceInfosDictionary.h"

namespace {

PointF point(const QVariantMap& infos, const char* name) {
  const QString key = QLatin1String(name);
  return PointF(infos.value(key + QLatin1Char('X')).toFloat(), infos.value(key + QLatin1Char('Y')).toFloat());
}

void insert(QVariantMap& infos, const char* name, PointF p) {
  const QString key = QLatin1String(name);
  infos.insert(key + QLatin1Char('X'), p.x);
  infos.insert(key + QLatin1Char('Y'), p.y);
}

}  // namespace

FaceAnalyzer FaceInfosDictionary::analyzer(const QVariantMap& infos, SizeF imageSize) {
  FaceAnalyzer face;
  face.setOriginalEyeLPos(point(infos, "eyeLPos"));
  face.setOriginalEyeRPos(point(infos, "eyeRPos"));
  face.setOriginalMouthPos(point(infos, "mouthPos"));
  face.setOriginalChinPos(point(infos, "chinPos"));
  face.setImageSize(imageSize);
  face.runAnalyzer();
  return face;
}

QVariantMap FaceInfosDictionary::fromPoints(PointF eyeL, PointF eyeR, PointF mouth, PointF chin) {
  QVariantMap infos;
  insert(infos, "eyeLPos", eyeL);
  insert(infos, "eyeRPos", eyeR);
  insert(infos, "mouthPos", mouth);
  insert(infos, "chinPos", chin);
  return infos;
}
