// Where the special ad gets the sibling effect it demonstrates: a maker that the
// application fills in at start from its registry of effects, so that this
// subsystem needs no part of the application. The maker answers nullptr for a
// class it does not know or whose inputs are missing; without a maker no effect
// is made.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/engine/ChoicesSnapshot.h"
#include "core/engine/KelvoTransformation.h"
#include "platform/Image.h"

class SpecialAdEffects {
 public:
  using Maker = std::function<std::shared_ptr<KelvoTransformation>(const QString& className, const Image& photo,
                                                                   const ChoicesSnapshot& session)>;
  static void setMaker(Maker maker);
  static std::shared_ptr<KelvoTransformation> make(const QString& className, const Image& photo,
                                                   const ChoicesSnapshot& session);
};
