// The promotion of one result screen: a "result" AdBannerView allowed to take the
// network paths, whose availability goes to the screen's top bar, and the special
// ad prepared for the next start over. Owns the banner (until the screen's top bar
// adopts it) and the special ad (until the screen takes it).
#pragma once

#include <QPointer>
#include <memory>

#include "core/promo/AdBannerView.h"
#include "core/promo/AdBannerViewDelegate.h"
#include "core/promo/KelvoSpecialAdViewController.h"
#include "core/screens/KelvoResultViewController.h"
#include "core/screens/ResultPromotionHooks.h"

class ResultPromotionPiece : public ResultPromotionHooks::Piece, public AdBannerViewDelegate {
 public:
  explicit ResultPromotionPiece(KelvoResultViewController* screen);
  ~ResultPromotionPiece() override;

  AdBannerView* banner() const { return banner_.data(); }
  KelvoSpecialAdViewController* specialAd() const { return specialAd_.get(); }

  View* makeAdBanner() override;
  void prepareSpecialAd() override;
  bool specialAdIsAvailable() const override;
  std::shared_ptr<ViewController> takeSpecialAd() override;
  void cancelSpecialAd() override;

  void adBannerIsAvailable(AdBannerView* banner) override;

 private:
  QPointer<KelvoResultViewController> screen_;
  QPointer<AdBannerView> banner_;
  std::shared_ptr<KelvoSpecialAdViewController> specialAd_;
};
