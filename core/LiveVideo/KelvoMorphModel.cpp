#include "core/LiveVideo/KelvoMorphModel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/LiveVideo/MorphPointsComputer.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"

namespace {

// "enabled": true, or a number other than 0; anything else (missing too) is off.
bool isEnabled(const QJsonObject& transform) {
  const QJsonValue enabled = transform.value(QLatin1String("enabled"));
  if (enabled.isBool()) return enabled.toBool();
  if (enabled.isDouble()) return enabled.toDouble() != 0.0;
  return false;
}

}  // namespace

KelvoMorphModel::KelvoMorphModel(SizeF size) : size_(size) { getMorphData(); }

void KelvoMorphModel::getMorphData() {
  definition_ = QJsonArray();
  const QString path = ResourceLoader::pathForResource(QStringLiteral("transform"), QStringLiteral("json"));
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    Log::write(QStringLiteral("morph definition: cannot read transform.json"));
    return;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) {
    Log::write(QStringLiteral("morph definition: transform.json is not a JSON array (%1)").arg(error.errorString()));
    return;
  }
  const QJsonArray all = document.array();
  for (qsizetype i = 0; i < all.size(); ++i) {
    QString reason;
    if (MorphPointsComputer::isUsable(all.at(i), &reason))
      definition_.append(all.at(i));
    else
      Log::write(QStringLiteral("morph definition: transform %1 left out: %2").arg(i).arg(reason));
  }
}

void KelvoMorphModel::startMorph() { doMorphOnVideo(definition_); }

void KelvoMorphModel::doMorphOnVideo(const QJsonArray& definition) {
  for (const QJsonValue& value : definition) {
    const QJsonObject transform = value.toObject();
    if (!isEnabled(transform)) continue;
    MorphPointsComputer computer;
    computer.computeTransformation(transform, size_);
    doMorphWithSrcPoints(computer.getSrcPoints(), computer.getDstPoints(), computer.getSrcTriangles(),
                         computer.getDstTriangles());
  }
}

void KelvoMorphModel::doMorphWithSrcPoints(const std::vector<PointF>& srcPoints,
                                           const std::vector<PointF>& dstPoints, const QJsonArray& srcTriangles,
                                           const QJsonArray& dstTriangles) {
  srcTriangles_ = getTrianglesForIndexes(srcTriangles, srcPoints);
  dstTriangles_ = getTrianglesForIndexes(dstTriangles, dstPoints);
}

std::vector<KelvoMorphTriangle> KelvoMorphModel::getTrianglesForIndexes(const QJsonArray& indexes,
                                                                        const std::vector<PointF>& points) {
  std::vector<KelvoMorphTriangle> triangles;
  triangles.reserve(static_cast<std::size_t>(indexes.size()));
  const auto at = [&points](const QJsonObject& triangle, const char* corner) {
    return points[static_cast<std::size_t>(triangle.value(QLatin1String(corner)).toDouble())];
  };
  for (const QJsonValue& value : indexes) {
    const QJsonObject triangle = value.toObject();
    triangles.push_back({at(triangle, "a"), at(triangle, "b"), at(triangle, "c")});
  }
  return triangles;
}
