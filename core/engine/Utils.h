// Small value mappings the effects share: a linear mapping between two ranges and a
// smooth step between two edges.
#pragma once

#include <algorithm>

class Utils {
 public:
  // minB when value == minA exactly; otherwise
  // minB + (value - minA) * (maxB - minB) / (maxA - minA), extrapolating outside
  // [minA, maxA]. Equal bounds with another value give inf or NaN, as IEEE float
  // division does; callers that may pass such ranges check the result.
  static float mapValue(float value, float minA, float maxA, float minB, float maxB);

  // 0 up to `from`, 1 from `to`, and between them Hermite's smooth rise; computed in
  // the caller's precision. `from` and `to` must differ.
  template <typename T>
  static T smoothstep(T from, T to, T x) {
    const T t = std::clamp((x - from) / (to - from), T(0), T(1));
    return t * t * (T(3) - T(2) * t);
  }
};
