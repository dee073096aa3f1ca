#include "core/promo/ResultPromotionPiece.h"

ResultPromotionPiece::ResultPromotionPiece(KelvoResultViewController* screen) : screen_(screen) {}

ResultPromotionPiece::~ResultPromotionPiece() { delete banner_.data(); }

View* ResultPromotionPiece::makeAdBanner() {
  if (banner_) return banner_.data();
  banner_ = new AdBannerView(QStringLiteral("result"));
  banner_->setCanUseExternalAds(true);
  banner_->setDelegate(this);
  banner_->setViewController(screen_.data());
  banner_->check();
  return banner_.data();
}

void ResultPromotionPiece::adBannerIsAvailable(AdBannerView* banner) {
  if (screen_ && banner) screen_->adBannerIsAvailable(banner, banner->isAdMob() || banner->isIAD());
}

void ResultPromotionPiece::prepareSpecialAd() {
  // A screen prepares again after each new entry (a filter's result kept after the
  // library could not keep the first). An ad that is ready, or whose demonstration
  // still runs, is kept: a new one would find that demonstration running and prepare
  // nothing, and the user would lose both.
  if (specialAd_ && (specialAd_->isAvailable() || KelvoSpecialAdViewController::otherIterationIsRunning())) return;
  specialAd_ = KelvoSpecialAdViewController::create();
}

bool ResultPromotionPiece::specialAdIsAvailable() const { return specialAd_ && specialAd_->isAvailable(); }

std::shared_ptr<ViewController> ResultPromotionPiece::takeSpecialAd() { return std::move(specialAd_); }

void ResultPromotionPiece::cancelSpecialAd() {
  if (specialAd_) specialAd_->setIsCanceled(true);
  specialAd_.reset();
}
