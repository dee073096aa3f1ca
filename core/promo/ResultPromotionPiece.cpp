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
  specialAd_ = KelvoSpecialAdViewController::create();
}

bool ResultPromotionPiece::specialAdIsAvailable() const { return specialAd_ && specialAd_->isAvailable(); }

std::shared_ptr<ViewController> ResultPromotionPiece::takeSpecialAd() { return std::move(specialAd_); }

void ResultPromotionPiece::cancelSpecialAd() {
  if (specialAd_) specialAd_->setIsCanceled(true);
  specialAd_.reset();
}
