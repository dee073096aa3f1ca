// How an Animator animation runs: duration and delay in seconds, timing curve,
// repeats and reversal.
#pragma once

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
  double duration = 0.2;
  double delay = 0.0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  float repeatCount = 1.0f;  // how many times the change is played (0 counts as 1)
  bool autoreverses = false;  // each play goes there and back
};
