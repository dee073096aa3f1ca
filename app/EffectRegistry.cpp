#include "app/EffectRegistry.h"

#include <functional>
#include <map>

#include "app/TarvekTransformation.h"
#include "core/engine/BundlePicture.h"
#include "core/engine/FaceInfosDictionary.h"
#include "core/engine/FenwixTransformation.h"
#include "core/engine/KaplinTransformation.h"
#include "core/engine/RavelleTransformation.h"
#include "core/engine/SelvikTransformation.h"
#include "core/engine/ZorvanTransformation.h"
#include "platform/PropertyList.h"
#include "platform/ResourceLoader.h"

namespace {

// Makes one effect on the photo, or nullptr when its inputs are missing.
using Maker = std::function<std::shared_ptr<KelvoTransformation>(const Image& photo, const ChoicesSnapshot& session)>;

// The face blend on the user's photo and markers, with the bundled other photo
// "KPphoto1" and its point list.
std::shared_ptr<KelvoTransformation> faceBlend(const Image& photo, const ChoicesSnapshot& session) {
  const QImage other = BundlePicture::named(QStringLiteral("KPphoto1.jpg"));
  const QString pointsPath = ResourceLoader::pathForResource(QStringLiteral("KPphoto1"), QStringLiteral("plist"));
  if (other.isNull() || pointsPath.isEmpty()) return nullptr;
  const PropertyListReadResult points = PropertyList::readFile(pointsPath);
  if (!points.ok() || points.value.toMap().isEmpty()) return nullptr;
  auto blend = std::make_shared<KaplinTransformation>(photo);
  blend->setAdditionalImage(Image(other));
  blend->setFrontFaceInfos(
      FaceInfosDictionary::fromPoints(session.eyeLPos, session.eyeRPos, session.mouthPos, session.chinPos));
  blend->setBackFaceInfos(points.value.toMap());
  return blend;
}

// One row per effect. An effect that needs more than the photo sets it up here.
const std::map<QString, Maker>& table() {
  static const std::map<QString, Maker> rows = {
      {QStringLiteral("TarvekTransformation"),
       [](const Image& photo, const ChoicesSnapshot&) { return std::make_shared<TarvekTransformation>(photo); }},
      {QStringLiteral("FenwixTransformation"),
       [](const Image& photo, const ChoicesSnapshot&) {
         auto moustache = std::make_shared<FenwixTransformation>(photo);
         moustache->setInfosMustache({{QStringLiteral("name"), QStringLiteral("mustache2")}});
         return moustache;
       }},
      {QStringLiteral("SelvikTransformation"),
       [](const Image& photo, const ChoicesSnapshot&) { return std::make_shared<SelvikTransformation>(photo); }},
      {QStringLiteral("ZorvanTransformation"),
       [](const Image& photo, const ChoicesSnapshot&) { return std::make_shared<ZorvanTransformation>(photo); }},
      {QStringLiteral("RavelleTransformation"),
       [](const Image& photo, const ChoicesSnapshot&) -> std::shared_ptr<KelvoTransformation> {
         auto glamour = std::make_shared<RavelleTransformation>(photo);
         if (!glamour->setHairPicture(QStringLiteral("hair.png"))) return nullptr;
         return glamour;
       }},
      {QStringLiteral("KaplinTransformation"), faceBlend},
  };
  return rows;
}

}  // namespace

std::shared_ptr<KelvoTransformation> EffectRegistry::create(const QString& className, const Image& photo,
                                                            const ChoicesSnapshot& session) {
  const auto row = table().find(className);
  if (row == table().end()) return nullptr;
  std::shared_ptr<KelvoTransformation> effect = row->second(photo, session);
  if (effect) effect->setChoices(session);
  return effect;
}

QStringList EffectRegistry::names() {
  QStringList out;
  for (const auto& [name, make] : table()) out << name;
  return out;
}
