#include "core/promo/MoreAppsBadgeSource.h"

#include "core/promo/MoreAppsBadge.h"

MoreAppsBadgeSource::MoreAppsBadgeSource() { checker_.parse(); }

KelvoFiltersView::BadgeSource::Badge MoreAppsBadgeSource::badgeForUrlScheme(const QString& urlScheme) const {
  const QVariantMap app = checker_.getAppForUrlScheme(urlScheme);
  if (app.value(QStringLiteral("free")).toBool()) return Badge::Free;
  if (app.value(QStringLiteral("new")).toBool()) return Badge::New;
  return Badge::None;
}

Image MoreAppsBadgeSource::freeBadge() const {
  return MoreAppsBadge::picture(SizeF(kBadgeSize, kBadgeSize), checker_, true);
}

Image MoreAppsBadgeSource::newBadge() const {
  return MoreAppsBadge::picture(SizeF(kBadgeSize, kBadgeSize), checker_, false);
}
