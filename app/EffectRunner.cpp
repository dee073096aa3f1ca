#include "app/EffectRunner.h"

#include <memory>

#include "app/EffectRegistry.h"
#include "app/TarvekTransformation.h"

EffectRunner::Result EffectRunner::failure(const QString& why) { return {Image(), why, QString()}; }

ChoicesSnapshot EffectRunner::sessionFor(const FaceMarkers& markers) {
  ChoicesSnapshot session;
  session.eyeLPos = markers.eyeL;
  session.eyeRPos = markers.eyeR;
  session.mouthPos = markers.mouth;
  session.chinPos = markers.chin;
  session.earLPos = markers.earL;
  session.earRPos = markers.earR;
  session.eyebrowLPos = markers.eyebrowL;
  session.eyebrowRPos = markers.eyebrowR;
  session.nosePos = markers.nose;
  return session;
}

EffectRunner::Result EffectRunner::run(const Image& workingPhoto, const FaceMarkers& markers, int32_t option) {
  ChoicesSnapshot session = sessionFor(markers);
  session.originalImage = workingPhoto;
  session.filterId = option < 0 ? 0 : option;
  return run(workingPhoto, session, option);
}

QString EffectRunner::markersProblem(const ChoicesSnapshot& session) {
  const PointF needed[] = {session.eyeLPos, session.eyeRPos, session.mouthPos, session.chinPos};
  for (PointF p : needed) {
    if (!p.isFinite()) return QStringLiteral("a marker point is not a finite number");
    if (p.isZero()) return QStringLiteral("the eyes, the mouth and the chin must all be placed");
  }
  return QString();
}

EffectRunner::Result EffectRunner::runToTheEnd(KelvoTransformation& transformation) {
  const Image result = transformation.runSynchronously();
  if (result.isNull()) {
    const QString why = transformation.error();
    return failure(why.isEmpty() ? QStringLiteral("the effect gave no picture") : why);
  }
  return {result, QString(), transformation.notice()};
}

EffectRunner::Result EffectRunner::run(const Image& workingPhoto, const ChoicesSnapshot& session, int32_t option) {
  if (workingPhoto.isNull()) return failure(QStringLiteral("no working photo"));
  if (const QString problem = markersProblem(session); !problem.isEmpty()) return failure(problem);
  // As the result screen makes them: the glamour effect hosts filter 13.
  std::shared_ptr<KelvoTransformation> transformation =
      option == kNoOption ? std::make_shared<TarvekTransformation>(workingPhoto)
      : option == 13      ? TarvekTransformation::glamourHost(workingPhoto, option)
                          : std::make_shared<TarvekTransformation>(workingPhoto, option);
  transformation->setChoices(session);
  return runToTheEnd(*transformation);
}

EffectRunner::Result EffectRunner::runEffect(const QString& className, const Image& photo,
                                             const ChoicesSnapshot& session) {
  if (photo.isNull()) return failure(QStringLiteral("no working photo"));
  if (const QString problem = markersProblem(session); !problem.isEmpty()) return failure(problem);
  if (!EffectRegistry::names().contains(className))
    return failure(QStringLiteral("no effect named %1 (known: %2)").arg(className, EffectRegistry::names().join(", ")));
  const std::shared_ptr<KelvoTransformation> effect = EffectRegistry::create(className, photo, session);
  if (!effect) return failure(QStringLiteral("%1 cannot be made: its pictures are missing").arg(className));
  return runToTheEnd(*effect);
}
