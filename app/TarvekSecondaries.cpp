#include "app/TarvekSecondaries.h"

#include "core/engine/DunmirTransformation.h"
#include "core/engine/FenwixTransformation.h"
#include "core/engine/SelvikTransformation.h"
#include "core/engine/ZorvanTransformation.h"

namespace {

// The moustache of filter 9 draws the picture the result screen chose; a session
// without one (a run started elsewhere) gets the filter's own.
const QString kDefaultMoustache = QStringLiteral("mustache1");

TarvekSecondary moustache() {
  TarvekSecondary entry;
  entry.make = [] { return std::make_unique<FenwixTransformation>(); };
  entry.configure = [](KelvoTransformation& secondary, const KelvoTransformation& host) {
    auto& fenwix = static_cast<FenwixTransformation&>(secondary);
    const QString& name = host.choices().effectVersion;
    fenwix.setInfosMustache({{QStringLiteral("name"), name.isEmpty() ? kDefaultMoustache : name}});
    const QString& colour = host.choices().effectVersion2;
    if (!colour.isNull() && colour != QLatin1String("auto"))
      fenwix.setInfosColor(FenwixTransformation::colorInfosForColorName(colour));
  };
  return entry;
}

// The ugliness of filter 6 always takes its first variant: the host asks for no chance.
TarvekSecondary ugliness() {
  TarvekSecondary entry;
  entry.make = [] { return std::make_unique<ZorvanTransformation>(); };
  entry.meshWork = [](KelvoTransformation& secondary, KelvoScene& scene) {
    static_cast<ZorvanTransformation&>(secondary).doOpenGLTransformOnScene(scene, false);
  };
  return entry;
}

// The baldness of filter 5 tells the host how much room is left above the scalp.
TarvekSecondary baldness() {
  TarvekSecondary entry;
  entry.make = [] { return std::make_unique<DunmirTransformation>(); };
  entry.topSpace = [](const KelvoTransformation& secondary) {
    return static_cast<const DunmirTransformation&>(secondary).baldTopSpace();
  };
  return entry;
}

}  // namespace

std::map<int32_t, TarvekSecondary> TarvekSecondaries::builtIn() {
  std::map<int32_t, TarvekSecondary> table;
  // Ageing: the host keeps this instance from its mesh pass to its picture pass.
  table[2].make = [] { return std::make_unique<SelvikTransformation>(); };
  table[5] = baldness();
  table[6] = ugliness();
  table[9] = moustache();
  return table;
}
