// A colour of three unsigned bytes, passed by value: the skin colours of the effects
// and the reference colours of RawImage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct RGBColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  // (red + green + blue) / 3, in integers: the lightness the effects compare colours by.
  constexpr int brightness() const { return (red + green + blue) / 3; }
  // The colour of these channel values, each clamped to 0 ... 255.
  static constexpr RGBColor clamped(int red, int green, int blue) {
    const auto byte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    return RGBColor{byte(red), byte(green), byte(blue)};
  }
  // Each channel the integer mean of the two.
  static constexpr RGBColor midway(RGBColor a, RGBColor b) {
    return RGBColor{static_cast<uint8_t>((a.red + b.red) / 2), static_cast<uint8_t>((a.green + b.green) / 2),
                    static_cast<uint8_t>((a.blue + b.blue) / 2)};
  }

  // Each channel the median of the colours' (the upper of the middle two for an even
  // count); black for none.
  static RGBColor median(std::vector<RGBColor> colours) {
    if (colours.empty()) return RGBColor{};
    const auto mid = colours.begin() + static_cast<std::ptrdiff_t>(colours.size() / 2);
    const auto channel = [&](uint8_t RGBColor::*c) {
      std::nth_element(colours.begin(), mid, colours.end(), [c](RGBColor a, RGBColor b) { return a.*c < b.*c; });
      return (*mid).*c;
    };
    const uint8_t r = channel(&RGBColor::red), g = channel(&RGBColor::green), b = channel(&RGBColor::blue);
    return RGBColor{r, g, b};
  }

  friend constexpr bool operator==(RGBColor a, RGBColor b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
};
