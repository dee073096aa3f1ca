// The face effects by class name, each made as a primary on a photo the way a
// demonstration makes it: with the inputs the effect needs beyond the photo (its
// pictures, their points) and the session copy it reads the markers from. Names are
// the class names. An unknown name, or an effect whose pictures or point lists are
// missing, gives nullptr: nothing is started. Safe from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/engine/ChoicesSnapshot.h"
#include "core/engine/KelvoTransformation.h"
#include "platform/Image.h"

class EffectRegistry {
 public:
  static std::shared_ptr<KelvoTransformation> create(const QString& className, const Image& photo,
                                                     const ChoicesSnapshot& session);
  // Every name create() knows, sorted.
  static QStringList names();
};
