#include "core/LiveVideo/MorphPointsComputer.h"

#include <QJsonValue>
#include <array>

#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceAnalyzer.h"

namespace {

// The reference markers in the order they are matched, with the face model input
// each one feeds.
using MarkerSetter = void (FaceAnalyzer::*)(PointF);
struct MarkerName {
  const char* name;
  MarkerSetter set;
};
const std::array<MarkerName, 8> kMarkers = {{
    {"eyebrow left", &FaceAnalyzer::setOriginalEyebrowLPos},
    {"eyebrow right", &FaceAnalyzer::setOriginalEyebrowRPos},
    {"eye left", &FaceAnalyzer::setOriginalEyeLPos},
    {"eye right", &FaceAnalyzer::setOriginalEyeRPos},
    {"mouth", &FaceAnalyzer::setOriginalMouthPos},
    {"chin", &FaceAnalyzer::setOriginalChinPos},
    {"ear left", &FaceAnalyzer::setOriginalEarLPos},
    {"ear right", &FaceAnalyzer::setOriginalEarRPos},
}};

// The points of `list` fitted with `matrix` and `anchor`; only the first `count`
// are read.
std::vector<PointF> fitPoints(const QJsonArray& list, qsizetype count, const AffineTransform& matrix,
                              PointF anchor, SizeF size) {
  const SizeF reference = MorphPointsComputer::kReferenceSize;
  std::vector<PointF> out;
  out.reserve(static_cast<std::size_t>(count));
  for (qsizetype i = 0; i < count; ++i) {
    const PointF p = MorphPointsComputer::convertPointToOpenGL(
        MorphPointsComputer::pointFromDictionary(list.at(i).toObject()), reference);
    if (MorphPointsComputer::isCorner(p, reference))
      out.push_back(MorphPointsComputer::convertCornersPoints(p, reference, size));
    else
      out.push_back(MorphPointsComputer::transformePoint(p, matrix, anchor));
  }
  return out;
}

bool fail(QString* reason, const QString& why) {
  if (reason != nullptr) *reason = why;
  return false;
}

}  // namespace

void MorphPointsComputer::computeTransformation(const QJsonObject& transform, SizeF size) {
  FaceAnalyzer reference;
  reference.setImageSize(kReferenceSize);
  for (const QJsonValue& value : transform.value(QLatin1String("srcUserKeyPoints")).toArray()) {
    const QJsonObject marker = value.toObject();
    const QString name = marker.value(QLatin1String("markerName")).toString();
    for (const MarkerName& known : kMarkers) {
      if (name == QLatin1String(known.name)) {
        (reference.*known.set)(pointFromDictionary(marker));
        break;
      }
    }
  }
  reference.runAnalyzer();

  const ChoicesManager& choices = ChoicesManager::sharedManager();
  FaceAnalyzer user;
  user.setImageSize(size);
  user.setOriginalEyebrowLPos(choices.eyebrowLPos());
  user.setOriginalEyebrowRPos(choices.eyebrowRPos());
  user.setOriginalEyeLPos(choices.eyeLPos());
  user.setOriginalEyeRPos(choices.eyeRPos());
  user.setOriginalMouthPos(choices.mouthPos());
  user.setOriginalChinPos(choices.chinPos());
  user.setOriginalEarLPos(choices.earLPos());
  user.setOriginalEarRPos(choices.earRPos());
  user.runAnalyzer();

  const float sx = getScaleForSetting(transform.value(QLatin1String("scaleX")).toString(), user, reference);
  const float sy = getScaleForSetting(transform.value(QLatin1String("scaleY")).toString(), user, reference);
  const float angle = user.eyesAngle() - reference.eyesAngle();
  const QString anchorX = transform.value(QLatin1String("anchorX")).toString();
  const QString anchorY = transform.value(QLatin1String("anchorY")).toString();
  const PointF referenceAnchor = getPointForSettingX(anchorX, anchorY, reference);
  const PointF userAnchor = getPointForSettingX(anchorX, anchorY, user);

  const AffineTransform matrix = AffineTransform::identity()
                                     .translatedBy(-referenceAnchor.x, -referenceAnchor.y)
                                     .scaledBy(sx, sy)
                                     .rotatedBy(angle);

  const QJsonArray src = transform.value(QLatin1String("srcTransformationKeyPoints")).toArray();
  const QJsonArray dst = transform.value(QLatin1String("dstTransformationKeyPoints")).toArray();
  srcPoints_ = fitPoints(src, src.size(), matrix, userAnchor, size);
  dstPoints_ = fitPoints(dst, src.size(), matrix, userAnchor, size);
  srcTriangles_ = transform.value(QLatin1String("srcTriangles")).toArray();
  dstTriangles_ = srcTriangles_;
}

PointF MorphPointsComputer::pointFromDictionary(const QJsonObject& object) {
  return PointF(static_cast<float>(object.value(QLatin1String("x")).toDouble()),
                static_cast<float>(object.value(QLatin1String("y")).toDouble()));
}

PointF MorphPointsComputer::convertPointToOpenGL(PointF p, SizeF fromSize) { return PointF(p.x, fromSize.height - p.y); }

bool MorphPointsComputer::isCorner(PointF p, SizeF s) {
  return (p.x == 0.0f || p.x == s.width) && (p.y == 0.0f || p.y == s.height);
}

PointF MorphPointsComputer::convertCornersPoints(PointF p, SizeF baseImageSize, SizeF imageSize) {
  if (!isCorner(p, baseImageSize)) return p;
  return PointF(p.x == 0.0f ? 0.0f : imageSize.width, p.y == 0.0f ? 0.0f : imageSize.height);
}

PointF MorphPointsComputer::transformePoint(PointF p, const AffineTransform& m, PointF offset) {
  return PointF(m.a * p.x + m.c * p.y + m.tx + offset.x, m.b * p.x + m.d * p.y + m.ty + offset.y);
}

float MorphPointsComputer::getScaleForSetting(const QString& setting, const FaceAnalyzer& user,
                                              const FaceAnalyzer& src) {
  if (setting == QLatin1String("eyes")) return user.eyesDistance() / src.eyesDistance();
  if (setting == QLatin1String("ears")) return user.earsDistance() / src.earsDistance();
  if (setting == QLatin1String("eyes-mouth")) return user.mouthDistance() / src.mouthDistance();
  if (setting == QLatin1String("mouth-chin")) return user.mouthChinDistance() / src.mouthChinDistance();
  if (setting == QLatin1String("eyes-eyebrows")) return user.eyesEyebrowsDistance() / src.eyesEyebrowsDistance();
  return 1.0f;
}

PointF MorphPointsComputer::getPointForSettingX(const QString& settingX, const QString& settingY,
                                                const FaceAnalyzer& face) {
  const auto named = [&face](const QString& name, PointF* p) {
    if (name == QLatin1String("eye left")) *p = face.eyeLPos();
    else if (name == QLatin1String("eye right")) *p = face.eyeRPos();
    else if (name == QLatin1String("mideyes")) *p = face.pointBetweenEyes();
    else if (name == QLatin1String("eyebrow left")) *p = face.eyebrowLPos();
    else if (name == QLatin1String("eyebrow right")) *p = face.eyebrowRPos();
    else if (name == QLatin1String("ear left")) *p = face.earLPos();
    else if (name == QLatin1String("ear right")) *p = face.earRPos();
    else if (name == QLatin1String("mouth")) *p = face.mouthPos();
    else if (name == QLatin1String("chin")) *p = face.chinPos();
    else return false;
    return true;
  };
  PointF anchor;
  PointF p;
  if (named(settingX, &p)) anchor.x = p.x;
  if (named(settingY, &p)) anchor.y = p.y;
  return anchor;
}

bool MorphPointsComputer::isUsable(const QJsonValue& value, QString* reason) {
  if (!value.isObject()) return fail(reason, QStringLiteral("a transform is not an object"));
  const QJsonObject transform = value.toObject();
  const qsizetype n = transform.value(QLatin1String("srcTransformationKeyPoints")).toArray().size();
  if (transform.value(QLatin1String("dstTransformationKeyPoints")).toArray().size() < n)
    return fail(reason, QStringLiteral("fewer mesh-side points than picture-side points"));
  const QJsonArray triangles = transform.value(QLatin1String("srcTriangles")).toArray();
  for (qsizetype i = 0; i < triangles.size(); ++i) {
    if (!triangles.at(i).isObject()) return fail(reason, QStringLiteral("triangle %1 is not an object").arg(i));
    const QJsonObject triangle = triangles.at(i).toObject();
    for (const char* corner : {"a", "b", "c"}) {
      const double index = triangle.value(QLatin1String(corner)).toDouble(-1.0);
      // Indexes are read as integers, truncated like the fitting reads them.
      if (!(index > -1.0 && index < static_cast<double>(n)))
        return fail(reason, QStringLiteral("triangle %1 names a point outside the list").arg(i));
    }
  }
  return true;
}
