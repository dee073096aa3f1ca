// Animations of View frames, alphas and transforms, stepped by Scheduler::current()
// at about 60 frames a second, so that virtual time in tests controls them.
// animate() runs `changes` at once: every View property it sets takes its new model
// value immediately and is shown moving there from what is on screen now. A new
// animation of a property cuts the running one (whose completion then gets false).
// A completion runs once every property of its animation has ended; it is dropped
// when all views it animated are gone, or when its `context` is gone.
// Main thread only.
#pragma once

#include <QObject>
#include <functional>

#include "platform/Geometry.h"
#include "platform/ui/AnimationOptions.h"
#include "platform/ui/ViewTransform.h"

class View;

class Animator {
 public:
  using Completion = std::function<void(bool finished)>;
  static constexpr double kFrameInterval = 1.0 / 60.0;

  static void animate(double duration, const std::function<void()>& changes, Completion completion = {});
  static void animate(const AnimationOptions& options, const std::function<void()>& changes,
                      Completion completion = {}, const QObject* context = nullptr);
  // A timed progress for things that are not View properties: `step` gets the eased
  // progress 0..1 on every frame (1 on the last).
  static void run(const AnimationOptions& options, std::function<void(float progress)> step,
                  Completion completion = {}, const QObject* context = nullptr);

  // Cuts the running animations of a view where they stand, as the model values.
  static void removeAllAnimations(View* view);
  // Called by View's destructor: the view's animations end without completion.
  static void forgetView(View* view);
  // Jumps the running animations that move this view to their ends and runs their
  // completions (true) before returning.
  static void finishAnimations(View* view);
  static bool isAnimating(const View* view);
  static int runningCount();

  // Used by View's setters: answers true when the change was taken as an animation.
  static bool captureFrame(View* view, const RectF& from, const RectF& to);
  static bool captureAlpha(View* view, float from, float to);
  static bool captureTransform(View* view, const ViewTransform& from, const ViewTransform& to);
};
