// Runs an effect headless, on the calling thread: the result screen's effect for a
// filter option, or one effect alone by class name (EffectRegistry). A working photo
// and its marker points in, the result picture or a readable error out. It does not
// touch the process-wide session; the markers travel in the run's own copy.
#pragma once

#include <QString>
#include <cstdint>

#include "core/engine/ChoicesSnapshot.h"
#include "core/engine/FaceMarkers.h"
#include "core/engine/KelvoTransformation.h"
#include "platform/Geometry.h"
#include "platform/Image.h"


class EffectRunner {
 public:
  static constexpr int32_t kNoOption = -1;

  struct Result {
    Image image;
    QString error;   // empty on success
    QString notice;  // what the effect left out (KelvoTransformation::notice), or empty
    bool ok() const { return error.isEmpty() && !image.isNull(); }
  };

  // option kNoOption runs the main effect as made without a filter; any other value
  // is the filter id.
  static Result run(const Image& workingPhoto, const FaceMarkers& markers, int32_t option = kNoOption);
  // A session copy holding these markers (and nothing else).
  static ChoicesSnapshot sessionFor(const FaceMarkers& markers);
  // The same with a whole session copy (for the settings some options read);
  // its marker points are used as they are.
  static Result run(const Image& workingPhoto, const ChoicesSnapshot& session, int32_t option = kNoOption);
  // The effect of that class name made as a primary on the photo, without an option.
  static Result runEffect(const QString& className, const Image& photo, const ChoicesSnapshot& session);

 private:
  static Result failure(const QString& why);
  // Empty when the eyes, mouth and chin are placed and finite; why not otherwise.
  static QString markersProblem(const ChoicesSnapshot& session);
  static Result runToTheEnd(KelvoTransformation& transformation);
};
