#include "app/EffectRegistry.h"

#include <functional>
#include <map>

#include "app/TarvekTransformation.h"
#include "core/engine/FenwixTransformation.h"
#include "core/engine/SelvikTransformation.h"

namespace {

// Makes one effect on the photo, or nullptr when its inputs are missing.
using Maker = std::function<std::shared_ptr<KelvoTransformation>(const Image& photo, const ChoicesSnapshot& session)>;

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
