#include "core/promo/AdBannerPiece.h"

AdBannerPiece::AdBannerPiece(KelvoHomeViewController* home)
    : home_(home), banner_(new AdBannerView(QStringLiteral("home"))) {
  banner_->setDelegate(this);
  // Out of sight until it has something to show.
  banner_->setHidden(true);
}

AdBannerPiece::~AdBannerPiece() { delete banner_.data(); }

View* AdBannerPiece::view() { return banner_.data(); }

void AdBannerPiece::check() {
  if (banner_) banner_->check();
}

void AdBannerPiece::adBannerIsAvailable(AdBannerView* banner) {
  if (home_) home_->adBannerIsAvailable(banner);
}

void AdBannerPiece::adBannerDidTouch(AdBannerView* banner) {
  if (home_) home_->adBannerDidTouch(banner);
}

void AdBannerPiece::adBannerShouldClose(AdBannerView* banner) {
  if (home_) home_->adBannerShouldClose(banner);
}
