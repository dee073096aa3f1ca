// Hears an AdBannerView: it has something to show (a house ad, the collection, a
// network banner), a house ad was touched (after its link was opened), its close
// button was touched, or its document asks for a system interstitial. Each call
// comes on a later turn of the main loop than the check that caused it. The banner
// does not own its delegate and stops calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class AdBannerView;

class AdBannerViewDelegate : public virtual DelegateTarget {
 public:
  virtual void adBannerIsAvailable(AdBannerView* /*banner*/) {}
  virtual void adBannerDidTouch(AdBannerView* /*banner*/) {}
  virtual void adBannerShouldClose(AdBannerView* /*banner*/) {}
  virtual void shouldUseIADInterstitial() {}
};
