#include "core/promo/AdBannerRotation.h"

#include "platform/UserDefaults.h"

int AdBannerRotation::startIndex(const QJsonArray& ads, const QString& lastDisplayed) {
  if (lastDisplayed.isEmpty()) return 0;
  for (int i = 0; i < ads.size(); ++i) {
    const QJsonValue id = ads[i].toObject().value(QStringLiteral("id"));
    if (id.isString() && id.toString() == lastDisplayed) return i + 1 < ads.size() ? i + 1 : 0;
  }
  return 0;
}

int AdBannerRotation::choose(const QJsonArray& ads, int start, const QStringList& touched,
                             const std::function<bool(const QJsonObject& ad)>& isInstalled) {
  const int n = static_cast<int>(ads.size());
  if (n == 0) return -1;
  for (int step = 0; step < n; ++step) {
    const int i = (start + step) % n;
    // An entry that is not an ad object cannot be drawn.
    if (!ads[i].isObject()) continue;
    const QJsonObject ad = ads[i].toObject();
    if (isInstalled(ad)) continue;
    if (touched.contains(ad.value(QStringLiteral("id")).toString())) continue;
    return i;
  }
  return -1;
}

int AdBannerRotation::nextCounter(int counter, int frequency) { return counter < frequency - 1 ? counter + 1 : 0; }

bool AdBannerRotation::showsAt(int counter, int frequency, int position) {
  return counter == position || (counter == frequency - 1 && position >= frequency);
}

int AdBannerRotation::requestCounter() const {
  return UserDefaults::standardUserDefaults().integerForKey(key(kRequestCounter));
}

bool AdBannerRotation::shouldDisplayBanner(int frequency, int position) {
  const int counter = nextCounter(requestCounter(), frequency);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setInteger(counter, key(kRequestCounter));
  defaults.synchronize();
  return showsAt(counter, frequency, position);
}

QString AdBannerRotation::lastAdDisplayed() const {
  return UserDefaults::standardUserDefaults().stringForKey(key(kLastAdDisplayed));
}

void AdBannerRotation::setLastAdDisplayed(const QString& id) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setString(id, key(kLastAdDisplayed));
  defaults.synchronize();
}

QStringList AdBannerRotation::touchHistory() const {
  return UserDefaults::standardUserDefaults().objectForKey(key(kTouchHistory)).toStringList();
}

void AdBannerRotation::addTouch(const QString& id) {
  QStringList history = touchHistory();
  history.append(id);
  while (history.size() > kMaxTouchHistory) history.removeFirst();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(history, key(kTouchHistory));
  defaults.synchronize();
}
