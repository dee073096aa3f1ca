#include "core/LiveVideo/FaceInfos.h"

namespace {

QString pointText(PointF p) { return QStringLiteral("{%1, %2}").arg(double(p.x)).arg(double(p.y)); }

}  // namespace

std::shared_ptr<FaceInfos> FaceInfos::getACopy() const {
  auto copy = std::make_shared<FaceInfos>();
  copy->leftEyePosition_ = leftEyePosition_;
  copy->rightEyePosition_ = rightEyePosition_;
  copy->mouthPosition_ = mouthPosition_;
  return copy;
}

QString FaceInfos::description() const {
  return QStringLiteral("<FaceInfos> %1 %2 %3")
      .arg(pointText(leftEyePosition_), pointText(rightEyePosition_), pointText(mouthPosition_));
}
