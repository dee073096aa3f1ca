// Reads arbitrary bytes as the maker's ad-banner document, as a home or result
// banner does on a check: the answer judged before it may replace the cache, then
// the choice from the cache (country filter, network banners, the collection of
// products, the house-ad rotation and frequency cycle), the drawing of what was
// chosen and a touch on it (its link through the link policy). The first byte
// picks the banner's type, whether external ads are allowed and the device.
// Besides the sanitizers' findings, a kept answer that cannot be read back, or a
// chosen ad outside the document's list, is a failure.
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

#include "PromotionFuzzSetting.h"
#include "core/promo/AdBannerRotation.h"
#include "core/promo/AdBannerView.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/MoreAppsChecker.h"
#include "platform/DeviceProfile.h"
#include "platform/UserDefaults.h"
#include "platform/WallClock.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/ViewController.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PromotionFuzzSetting::install(argc, argv);
  // A product list for the collection banner to draw from.
  MoreAppsChecker list;
  PromotionFuzzSetting::writeFile(list.getJsonUrl(), R"({"enabled": true, "apps": [
      {"icon": "icon_selvik.png", "urlScheme": "selvik", "name": "Selvik", "itunesLink": "https://apps.example/s", "new": true},
      {"icon": "icon_zorvan.png", "urlScheme": "zorvan", "name": "Zorvan", "itunesLink": "https://apps.example/z", "free": true},
      {"icon": "icon_kaplin.png", "urlScheme": "kaplin", "name": "Kaplin", "itunesLink": "https://apps.example/k"}],
      "newColorStart": [232, 115, 90], "newColorEnd": [160, 60, 40], "newTextColor": [255, 255, 255],
      "freeColorStart": [90, 170, 90], "freeColorEnd": [40, 110, 50], "freeTextColor": [255, 255, 240]})");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString type = (choice & 1) ? QStringLiteral("result") : QStringLiteral("home");
  static const QStringList devices = {QStringLiteral("phone"), QStringLiteral("phone-1x"), QStringLiteral("tablet")};
  DeviceProfile::setCurrent(*DeviceProfile::named(devices[(choice >> 2) % devices.size()]));

  // Each input starts from the same memory of the rotation, so that a finding replays.
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  for (const char* format : {AdBannerRotation::kLastAdDisplayed, AdBannerRotation::kTouchHistory, AdBannerRotation::kRequestCounter})
    defaults.removeObjectForKey(QString::fromLatin1(format).arg(type));
  defaults.setDouble(WallClock::timeSinceReferenceDate(), QString::fromLatin1(AdBannerView::kLastAdBannerUpload));

  auto* banner = new AdBannerView(type);
  HttpResponse answer;
  answer.statusCode = 200;
  answer.body = bytes;
  if (banner->document().take(answer) && !banner->document().readCache()) std::abort();
  PromotionFuzzSetting::writeFile(banner->getJsonUrl(), bytes);
  banner->setCanUseExternalAds(choice & 2);
  banner->check();
  const int chosen = banner->currentBannerIndex();
  if (chosen < -1 || chosen >= banner->ads().size()) std::abort();
  // A drawn house ad is one of the list, and a touch acts on it.
  if (banner->touchButton()) {
    if (chosen < 0) std::abort();
    banner->didTouch();
  }
  PromotionFuzzSetting::settle();
  delete banner;
  PromotionFuzzSetting::settle();
  return 0;
}
