// Lets one effect work inside another's run: the secondary is made bare (no photo,
// thread, framebuffer or callback), takes the host's option, photo size, session
// copy and random source, and the host calls its hooks from its own hooks, on its
// own thread.
// Change the option afterwards where a host gives its secondary none.
#pragma once

#include <memory>
#include <type_traits>

#include "core/engine/KelvoScene.h"
#include "core/engine/KelvoTransformation.h"

class SecondaryTransformation {
 public:
  // useOption true, the host's option, framebuffer size, choices() and random source.
  static void setUp(KelvoTransformation& secondary, const KelvoTransformation& host) {
    secondary.setUseOption(true);
    secondary.setOption(host.option());
    secondary.setFramebufferWidth(host.framebufferWidth());
    secondary.setFramebufferHeight(host.framebufferHeight());
    secondary.setChoices(host.choices());
    secondary.setRandomSource(host.sharedRandomSource());
  }

  // A bare T (default-constructed) set up for the host.
  template <class T>
  static std::unique_ptr<T> make(const KelvoTransformation& host) {
    static_assert(std::is_base_of_v<KelvoTransformation, T>);
    auto secondary = std::make_unique<T>();
    setUp(*secondary, host);
    return secondary;
  }

  // A fresh secondary for picture work only: its mesh hook first runs on a new,
  // empty scene (no grid, so nothing is warped) to build what its picture hook reads.
  template <class T>
  static std::unique_ptr<T> makeForPictureWork(const KelvoTransformation& host) {
    auto secondary = make<T>(host);
    KelvoScene empty;
    secondary->doOpenGLTransformOnScene(empty);
    return secondary;
  }
};
