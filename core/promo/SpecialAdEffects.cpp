#include "core/promo/SpecialAdEffects.h"

namespace {
SpecialAdEffects::Maker& installed() {
  static SpecialAdEffects::Maker maker;
  return maker;
}
}  // namespace

void SpecialAdEffects::setMaker(Maker maker) { installed() = std::move(maker); }

std::shared_ptr<KelvoTransformation> SpecialAdEffects::make(const QString& className, const Image& photo,
                                                            const ChoicesSnapshot& session) {
  return installed() ? installed()(className, photo, session) : nullptr;
}
