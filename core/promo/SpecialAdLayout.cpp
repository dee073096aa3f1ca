#include "core/promo/SpecialAdLayout.h"

#include "core/engine/ScreenUtils.h"
#include "platform/DeviceProfile.h"

SpecialAdLayout SpecialAdLayout::current() {
  const bool tablet = DeviceProfile::current().isTablet();
  const bool tall = haveLongScreen();
  SpecialAdLayout out;
  out.u = tablet ? 110.0f : 0.0f;
  out.wb = tablet ? 500.0f : 280.0f;
  out.v = tablet ? 32.0f : 16.0f;
  out.g = tablet ? 20.0f : 10.0f;
  out.h1 = tall ? 80.0f : 70.0f;
  out.h2 = tablet ? 450.0f : (tall ? 300.0f : 240.0f);
  out.h3 = tall ? 100.0f : 86.0f;
  return out;
}

float SpecialAdLayout::restingY(int index) const {
  const float top = u + 55.0f;
  switch (index) {
    case 0: return top + h1 / 2.0f;
    case 1: return top + h1 + g + h2 / 2.0f;
    default: return top + h1 + g + h2 + g + h3 / 2.0f;
  }
}

float SpecialAdLayout::photoHeight() const {
  return DeviceProfile::current().isTablet() ? h2 - 100.0f : h2 - 50.0f;
}
