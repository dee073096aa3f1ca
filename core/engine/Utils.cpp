#include "core/engine/Utils.h"

float Utils::mapValue(float value, float minA, float maxA, float minB, float maxB) {
  if (value == minA) return minB;
  return minB + (value - minA) * (maxB - minB) / (maxA - minA);
}
