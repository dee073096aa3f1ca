// The filters strip's "free" and "new" ribbons, from the cached product list: a
// fresh checker parses the list once; the ribbons are 35 x 35 MoreAppsBadge
// pictures in the list's colours.
#pragma once

#include "core/promo/MoreAppsChecker.h"
#include "core/screens/KelvoFiltersView.h"

class MoreAppsBadgeSource : public KelvoFiltersView::BadgeSource {
 public:
  static constexpr float kBadgeSize = 35.0f;

  MoreAppsBadgeSource();

  bool isLoaded() const override { return checker_.isLoaded(); }
  Badge badgeForUrlScheme(const QString& urlScheme) const override;
  Image freeBadge() const override;
  Image newBadge() const override;

 private:
  MoreAppsChecker checker_;
};
