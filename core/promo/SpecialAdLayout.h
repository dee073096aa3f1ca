// The measures of the special ad's presentation for the current device: the top
// offset, the width of the header and bubbles, the text inset, the gap between
// bubbles and the three bubble heights (taller on a phone with a long screen, the
// photo bubble tallest on a tablet), and where each bubble comes to rest.
#pragma once

#include "platform/Geometry.h"

struct SpecialAdLayout {
  static constexpr float kPhotoTilt = -0.08975979f;
  static constexpr double kRiseDelays[3] = {0.4, 0.8, 1.2};
  static constexpr double kCloseDelay = 1.2;

  float u = 0.0f;   // top offset
  float wb = 0.0f;  // bubble and header width
  float v = 0.0f;   // text inset
  float g = 0.0f;   // gap between bubbles
  float h1 = 0.0f, h2 = 0.0f, h3 = 0.0f;

  static SpecialAdLayout current();

  float bubbleHeight(int index) const { return index == 0 ? h1 : index == 1 ? h2 : h3; }
  // The y of bubble `index`'s centre at rest.
  float restingY(int index) const;
  // The height of the framed photo inside the photo bubble.
  float photoHeight() const;
  float headerCentreY() const { return u + 35.0f; }
};
