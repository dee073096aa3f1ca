// Reads arbitrary bytes as the maker's product list, as the more-apps button, the
// filters strip and the collection banner do: the answer judged before it may
// replace the cache, the cache parsed, and every question asked of it. Besides the
// sanitizers' findings, these are failures: an answer kept that cannot be read back,
// products neither installed nor not installed, an opacity outside 0 ... 1, and an
// icon address outside the maker's icons folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

#include "PromotionFuzzSetting.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/MoreAppsChecker.h"
#include "platform/net/HttpResponse.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PromotionFuzzSetting::install(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  MoreAppsChecker checker;

  // A download's answer: what is kept must read back as a document.
  HttpResponse answer;
  answer.statusCode = 200;
  answer.body = bytes;
  if (checker.document().take(answer) && !checker.document().readCache()) std::abort();

  // The cache as it stands on disk, whatever a download left there.
  PromotionFuzzSetting::writeFile(checker.getJsonUrl(), bytes);
  checker.parse();
  const QVariantList installed = checker.getInstalledApps();
  const QVariantList notInstalled = checker.getNotInstalledApps();
  if (checker.isLoaded()) {
    // Read as the cache is: as UTF-8 text.
    const QJsonObject document = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8()).object();
    if (installed.size() + notInstalled.size() !=
        std::min(document.value(QStringLiteral("apps")).toArray().size(), MoreAppsChecker::kMaxApps))
      std::abort();
  }
  (void)checker.haveNewApp();
  (void)checker.isEnabled();
  (void)checker.getNewColorStart();
  (void)checker.getNewColorEnd();
  (void)checker.getNewTextColor();
  (void)checker.getFreeColorStart();
  (void)checker.getFreeColorEnd();
  (void)checker.getFreeTextColor();
  for (float opacity : {checker.getNewShadowOpacity(), checker.getFreeShadowOpacity()})
    if (!(opacity >= 0.0f && opacity <= 1.0f)) std::abort();
  for (const QVariantList& apps : {installed, notInstalled}) {
    for (const QVariant& entry : apps) {
      const QVariantMap app = entry.toMap();
      (void)checker.getAppForUrlScheme(app.value(QStringLiteral("urlScheme")).toString());
      const QUrl icon = MoreAppsChecker::iconUrl(app);
      if (icon.isEmpty()) continue;
      const QString path = icon.path(QUrl::FullyEncoded);
      if (!path.startsWith(QStringLiteral("/data/icons/")) || path.mid(12).contains(QLatin1Char('/')) ||
          icon.hasQuery() || icon.hasFragment() || icon.host() != QStringLiteral("maker.invalid"))
        std::abort();
    }
  }
  PromotionFuzzSetting::settle();
  return 0;
}
