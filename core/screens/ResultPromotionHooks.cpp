/*
 * Holds the promotion piece that a process-wide maker builds for one result screen, and passes the
 * screen's banner and special-ad requests to it. Without a piece, every call does nothing, or
 * returns null. makeAdBanner asks the piece only while no banner is held. The banner counts as
 * being in the top bar only while it has a parent.
 */
#include "core/screens/ResultPromotionHooks.h"

#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ViewController.h"

namespace {

constexpr double kBarSlide = 0.5;

// A function-local static, so setPieceMaker affects only hooks constructed after it.
ResultPromotionHooks::PieceMaker& pieceMaker() {
  static ResultPromotionHooks::PieceMaker maker;
  return maker;
}

}  // namespace

void ResultPromotionHooks::setPieceMaker(PieceMaker maker) { pieceMaker() = std::move(maker); }

ResultPromotionHooks::ResultPromotionHooks(KelvoResultViewController* screen) {
  if (pieceMaker()) piece_ = pieceMaker()(screen);
}

ResultPromotionHooks::~ResultPromotionHooks() = default;

void ResultPromotionHooks::makeAdBanner() {
  if (piece_ && !adBanner_) adBanner_ = piece_->makeAdBanner();
}

View* ResultPromotionHooks::adBannerInTopBar() const {
  return adBanner_ && adBanner_->parentWidget() ? adBanner_.data() : nullptr;
}

void ResultPromotionHooks::placeAdBanner(View* banner, bool isNetworkAd, View* topBar, bool barsVisible) {
  // A null banner, or one already in a view, is left alone, so a second call does not grow the bar
  // twice.
  if (!banner || banner->parentWidget()) return;
  const float h = banner->frame().height();
  const RectF top = topBar->frame();
  // For example, a 50 pt banner and a bar at y 0 that is 44 high give a bar at y -50 that is 94
  // high, with the new band above the screen.
  topBar->setFrame(RectF(top.x(), top.y() - h, top.width(), top.height() + h));
  // The bar's own content keeps its place below the new band.
  for (QObject* child : topBar->children()) {
    if (auto* v = qobject_cast<View*>(child)) {
      const RectF f = v->frame();
      v->setFrame(RectF(f.x(), f.y() + h, f.width(), f.height()));
    }
  }
  if (isNetworkAd && barsVisible) {
    const RectF grown = topBar->frame();
    QPointer<View> bar(topBar);
    // Slides the grown bar to y 0 over kBarSlide, bringing the band into view.
    Animator::animate(kBarSlide, [bar, grown] { bar->setFrame(RectF(grown.x(), 0.0f, grown.width(), grown.height())); });
  }
  // The banner is added after the loop has shifted the children, so it stays at the top of the
  // grown bar.
  banner->setFrame(RectF(0.0f, 0.0f, banner->frame().width(), h));
  topBar->addSubview(banner);
  adBanner_ = banner;
}

void ResultPromotionHooks::loadSpecialAd() {
  Log::write(QStringLiteral("LOAD SPECIAL AD"));
  if (piece_) piece_->prepareSpecialAd();
}

std::shared_ptr<ViewController> ResultPromotionHooks::takeReadySpecialAd() {
  if (!piece_) return nullptr;
  if (piece_->specialAdIsAvailable()) {
    if (std::shared_ptr<ViewController> ad = piece_->takeSpecialAd()) return ad;
  }
  // Reached both when nothing is available and when taking the ad gives null.
  piece_->cancelSpecialAd();
  return nullptr;
}
