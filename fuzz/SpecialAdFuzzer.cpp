// Reads arbitrary bytes as the maker's special-ad document, as the result screen's
// special ad does when it is due: the answer judged before it may replace the cache,
// then the choice from the cache (interval, interstitial or demonstration, the walk
// over the product table) up to the start of the chosen product's effect. The first
// byte gives the random start and what the last special ad was. Besides the
// sanitizers' findings, these are failures: a kept answer that cannot be read back,
// a walk of more passes than the table has rows, and a chosen product that the
// document does not enable or that is installed.
#include <QImage>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

#include "PromotionFuzzSetting.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/RandomSource.h"
#include "core/library/LibraryManager.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/KelvoSpecialAdViewController.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/SpecialAdChoice.h"
#include "core/promo/SpecialAdEffects.h"
#include "platform/LibraryFolder.h"
#include "platform/UserDefaults.h"
#include "platform/WallClock.h"
#include "platform/net/HttpResponse.h"

namespace {

// The same number every time, so that a finding replays.
class FixedRandom : public RandomSource {
 public:
  uint32_t nextUInt32() override { return value; }
  uint32_t value = 0;
};

std::shared_ptr<FixedRandom>& fixedRandom() {
  static auto random = std::make_shared<FixedRandom>();
  return random;
}

QString key(const char* name) { return QString::fromLatin1(name); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PromotionFuzzSetting::install(argc, argv);
  // Two saved results, so that a special ad may be prepared at all.
  const QString root = LibraryFolder::root();
  LibraryManager& library = LibraryManager::sharedManager();
  library.setFolders(root + QStringLiteral("/docs"), root + QStringLiteral("/caches"));
  QImage photo(48, 72, QImage::Format_ARGB32_Premultiplied);
  photo.fill(QColor(200, 150, 120));
  QString name;
  for (int i = 0; i < 2; ++i) name = library.saveNewPhotoWithNormal(Image(photo), Image(photo));
  library.waitUntilIdle();
  if (name.isEmpty() || library.getPhotosList().size() < 2) std::abort();
  ChoicesManager& session = ChoicesManager::sharedManager();
  session.setOriginalImage(Image(photo));
  session.setPhotoName(name);
  session.setEyeLPos(PointF(15, 25));
  session.setEyeRPos(PointF(33, 25));
  session.setMouthPos(PointF(24, 47));
  // The choice is what is read from outside; no effect needs to run for it.
  SpecialAdEffects::setMaker([](const QString&, const Image&, const ChoicesSnapshot&) { return nullptr; });
  KelvoSpecialAdViewController::setRandomSource(fixedRandom());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QList<QVariantMap> rows = SpecialAdChoice::products();
  fixedRandom()->value = choice >> 3;

  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setDouble(WallClock::timeSinceReferenceDate(), key(KelvoSpecialAdViewController::kLastSpecialAdUpload));
  defaults.setDouble(1e9, key(KelvoSpecialAdViewController::kSpecialAdTimeAccumulated));
  defaults.removeObjectForKey(key(KelvoSpecialAdViewController::kLastDidBecomeActive));
  const QString last = rows[(choice & 7) % rows.size()].value(QStringLiteral("id")).toString();
  defaults.setString(last, key(KelvoSpecialAdViewController::kSpecialAdLastTransformation));
  if (choice & 0x80) {
    defaults.setBool(choice & 0x40, key(KelvoSpecialAdViewController::kSpecialAdLastAdMob));
  } else {
    defaults.removeObjectForKey(key(KelvoSpecialAdViewController::kSpecialAdLastAdMob));
  }

  // The special ad's document, as the controller sets it up.
  DailyDocument daily(QStringLiteral("special ad"), key(KelvoSpecialAdViewController::kLastSpecialAdUpload),
                      SpecialAdChoice::documentShape(), QStringLiteral("SpecialAd"), QStringLiteral("SpecialAd.json"));
  HttpResponse answer;
  answer.statusCode = 200;
  answer.body = bytes;
  if (daily.take(answer) && !daily.readCache()) std::abort();
  PromotionFuzzSetting::writeFile(daily.cachePath(), bytes);

  // The walk itself, on the document as the special ad reads it.
  const QJsonObject document = daily.readCache().value_or(QJsonObject());
  const auto installed = [](const QVariantMap& row) { return MoreAppsChecker::isInstalled(row); };
  const SpecialAdChoice::Walk walk = SpecialAdChoice::chooseProduct(rows, document, last, *fixedRandom(), installed);
  if (walk.passes > rows.size()) std::abort();
  if (!walk.row.isEmpty()) {
    const QVariantMap entry = SpecialAdChoice::entryFor(document, walk.row.value(QStringLiteral("id")).toString());
    if (!entry.value(QStringLiteral("enabled")).toBool() || installed(walk.row)) std::abort();
  }

  // And the whole preparation.
  std::shared_ptr<KelvoSpecialAdViewController> ad = KelvoSpecialAdViewController::create();
  if (ad->isAvailable() && !ad->isAdMob()) std::abort();  // no effect ran, so only an interstitial could be
  PromotionFuzzSetting::settle();
  ad.reset();
  PromotionFuzzSetting::settle();
  return 0;
}
