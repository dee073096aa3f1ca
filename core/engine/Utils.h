// Linear mapping of a value between two ranges, without clamping.
#pragma once

class Utils {
 public:
  // minB when value == minA exactly; otherwise
  // minB + (value - minA) * (maxB - minB) / (maxA - minA), extrapolating outside
  // [minA, maxA]. Equal bounds with another value give inf or NaN, as IEEE float
  // division does; callers that may pass such ranges check the result.
  static float mapValue(float value, float minA, float maxA, float minB, float maxB);
};
