// A colour of three unsigned bytes, passed by value: the skin colours of the effects
// and the reference colours of RawImage.
#pragma once

#include <cstdint>

struct RGBColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  friend constexpr bool operator==(RGBColor a, RGBColor b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
};
