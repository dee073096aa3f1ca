// The house-ad banner as the home screen takes its promotion pieces: a "home"
// AdBannerView created once, checked when the screen asks, whose callbacks go to
// the screen's banner handlers. The piece owns the banner until the screen adopts
// its view, and removes it when it goes.
#pragma once

#include <QPointer>

#include "core/promo/AdBannerView.h"
#include "core/promo/AdBannerViewDelegate.h"
#include "core/screens/KelvoHomeViewController.h"

class AdBannerPiece : public KelvoHomeViewController::Promotion, public AdBannerViewDelegate {
 public:
  explicit AdBannerPiece(KelvoHomeViewController* home);
  ~AdBannerPiece() override;

  AdBannerView* banner() const { return banner_.data(); }
  View* view() override;
  void check() override;

  void adBannerIsAvailable(AdBannerView* banner) override;
  void adBannerDidTouch(AdBannerView* banner) override;
  void adBannerShouldClose(AdBannerView* banner) override;

 private:
  QPointer<KelvoHomeViewController> home_;
  QPointer<AdBannerView> banner_;
};
