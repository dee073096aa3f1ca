// The first screen of the navigation stack as the screens that return to it see
// it: before the stack goes back there, it is asked to look again for a banner.
#pragma once

class AdBannerHost {
 public:
  virtual ~AdBannerHost() = default;
  virtual void checkAdBanner() = 0;
};
