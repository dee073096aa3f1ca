#include "core/promo/ReviewRequest.h"

#include <QCoreApplication>

#include "core/screens/BrowserLink.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/net/LinkPolicy.h"
#include "platform/net/ServiceSettings.h"
#include "platform/ui/AlertView.h"

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
QString text(const char* name) { return LocalizedTexts::text(QString::fromLatin1(name)); }
}  // namespace

bool ReviewRequest::shouldAskForReview() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (defaults.boolForKey(key(kDontAsk))) return false;
  if (text("review request title").isEmpty()) return false;
  const QVariant reviewed = defaults.objectForKey(key(kReviewedForVersion));
  if (reviewed.isValid() && reviewed.toString() == QCoreApplication::applicationVersion()) return false;
  if (defaults.objectForKey(key(kNextCountToAsk)).isValid()) {
    const int count = defaults.integerForKey(key(kCount)) + 1;
    defaults.setInteger(count, key(kCount));
    defaults.synchronize();
    return count >= defaults.integerForKey(key(kNextCountToAsk));
  }
  defaults.setInteger(kStep, key(kNextCountToAsk));
  defaults.setInteger(1, key(kCount));
  defaults.synchronize();
  return false;
}

void ReviewRequest::askForReview() {
  auto* alert = new AlertView(text("review request title"), text("review request message"), this,
                              text("review request remind me"),
                              {text("review request rate it"), text("review request dont ask")});
  // The connection keeps this object until the alert is gone.
  QObject::connect(alert, &QObject::destroyed, [self = shared_from_this()] {});
  alert->show();
}

void ReviewRequest::alertViewDidDismissWithButtonIndex(AlertView*, int buttonIndex) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  switch (buttonIndex) {
    case RemindMe:
      defaults.setInteger(defaults.integerForKey(key(kNextCountToAsk)) + kStep, key(kNextCountToAsk));
      break;
    case RateIt:
      defaults.setString(QCoreApplication::applicationVersion(), key(kReviewedForVersion));
      openStore();
      break;
    case DontAsk:
      defaults.setBool(true, key(kDontAsk));
      break;
    default:
      return;
  }
  defaults.synchronize();
}

QUrl ReviewRequest::reviewPageUrl() {
  // The phone's store scheme has no handler on a desktop: the page opens in the browser.
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(ServiceSettings::value(QString::fromLatin1(ServiceSettings::kAppStoreHost)));
  url.setPath(QStringLiteral("/WebObjects/MZStore.woa/wa/viewContentsUserReviews"));
  url.setQuery(QStringLiteral("type=Purple+Software&id=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(
                       ServiceSettings::value(QString::fromLatin1(ServiceSettings::kAppStoreId)))),
               QUrl::StrictMode);
  return url;
}

void ReviewRequest::openStore() {
  const QUrl url = reviewPageUrl();
  if (!LinkPolicy::isWebLink(url)) {
    Log::write(QStringLiteral("ReviewRequest: no store page to open (\"%1\")").arg(url.toString()));
    return;
  }
  BrowserLink::open(url);
}
