#include "core/promo/PromotionPieces.h"

#include <memory>

#include "core/promo/MoreAppsBadgeSource.h"
#include "core/promo/MoreAppsButtonPiece.h"
#include "core/promo/ReviewRequest.h"
#include "core/promo/UpdateAlert.h"
#include "core/screens/KelvoFiltersView.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"

void PromotionPieces::install() {
  KelvoHomeViewController::Extras extras = KelvoHomeViewController::currentExtras();
  extras.moreAppsButton = [](KelvoHomeViewController*) { return std::make_unique<MoreAppsButtonPiece>(); };
  // Both keep themselves alive while their alert or download is pending.
  extras.askForReview = [] { std::make_shared<ReviewRequest>()->askForReview(); };
  extras.checkForUpdate = [] { std::make_shared<UpdateAlert>()->check(); };
  KelvoHomeViewController::setExtras(extras);
  KelvoInfosViewController::setMoreAppsButtonFactory([] { return std::make_unique<MoreAppsButtonPiece>(); });
  KelvoFiltersView::setBadgeSourceFactory([] { return std::make_unique<MoreAppsBadgeSource>(); });
}
