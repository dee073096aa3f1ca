#include "core/promo/PromotionPieces.h"

#include <memory>

#include "core/promo/AdBannerPiece.h"
#include "core/promo/MoreAppsBadgeSource.h"
#include "core/promo/MoreAppsButtonPiece.h"
#include "core/promo/ResultPromotionPiece.h"
#include "core/promo/ReviewRequest.h"
#include "core/promo/SpecialAdChoice.h"
#include "core/promo/UpdateAlert.h"
#include "core/screens/KelvoFiltersView.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"
#include "core/screens/ResultPromotionHooks.h"
#include "platform/net/LinkPolicy.h"

void PromotionPieces::install(SpecialAdEffects::Maker makeEffect) {
  allowSiblingSchemes();
  KelvoHomeViewController::Extras extras = KelvoHomeViewController::currentExtras();
  extras.moreAppsButton = [](KelvoHomeViewController*) { return std::make_unique<MoreAppsButtonPiece>(); };
  extras.adBanner = [](KelvoHomeViewController* home) { return std::make_unique<AdBannerPiece>(home); };
  // Both keep themselves alive while their alert or download is pending.
  extras.askForReview = [] { std::make_shared<ReviewRequest>()->askForReview(); };
  extras.checkForUpdate = [] { std::make_shared<UpdateAlert>()->check(); };
  KelvoHomeViewController::setExtras(extras);
  ResultPromotionHooks::setPieceMaker(
      [](KelvoResultViewController* screen) { return std::make_unique<ResultPromotionPiece>(screen); });
  KelvoInfosViewController::setMoreAppsButtonMaker([] { return std::make_unique<MoreAppsButtonPiece>(); });
  if (makeEffect) SpecialAdEffects::setMaker(std::move(makeEffect));
  KelvoFiltersView::setBadgeSourceMaker([] { return std::make_unique<MoreAppsBadgeSource>(); });
}

void PromotionPieces::allowSiblingSchemes() {
  QStringList schemes;
  for (const QVariantMap& row : SpecialAdChoice::products()) schemes.append(row.value(QStringLiteral("urlScheme")).toString());
  for (const QVariant& entry : KelvoFiltersView::loadFilterList())
    schemes.append(entry.toMap().value(QStringLiteral("appUrl")).toString());
  LinkPolicy::allowApplicationSchemes(schemes);
}
