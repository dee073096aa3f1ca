#include "PromotionFuzzSetting.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>
#include <cstdlib>

#include "OfflineDesktop.h"
#include "core/promo/PromotionPieces.h"
#include "platform/AtomicFile.h"
#include "platform/LibraryFolder.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/WallClock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/ServiceSettings.h"

namespace {
// 2024-03-01 12:00 UTC in seconds since 2001.
constexpr double kNow = 730987200.0;
}  // namespace

// Qt keeps the fonts it loads on first use for the whole process, where LeakSanitizer
// does not see them (sanitizers/lsan.supp lists them by function); Qt's frames need
// the full unwinder for those names to show in a leak's stack.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

void PromotionFuzzSetting::install(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit Qt's own globals made after it (the input devices a
  // shown window registers) would already be gone when it went.
  static QApplication* app = new QApplication(*argc, *argv);
  (void)app;
  QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
  static QTemporaryDir dir(PromotionFuzzSetting::scratchTemplate());
  if (!dir.isValid()) std::abort();
  UserDefaults::setStandardUserDefaultsFile(dir.filePath(QStringLiteral("defaults.ini")));
  LibraryFolder::setRootForTesting(dir.filePath(QStringLiteral("Library")));
  WallClock::setClock([] { return kNow; });
  // Not an address we may download from: every fetch from the maker's server fails
  // before it starts.
  ServiceSettings::setOverride(QString::fromLatin1(ServiceSettings::kMakerServer), QStringLiteral("http://maker.invalid"));
  // Addresses the documents name themselves reach a closed port on this machine.
  QNetworkProxyFactory::setUseSystemConfiguration(false);
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
  static OfflineDesktop desktop;
  UrlOpener::setShared(&desktop);
  static ImageDownloadCache pictures(dir.filePath(QStringLiteral("images")), ImageDownloadCache::kDefaultMaxBytes,
                                     HttpClient::shared());
  ImageDownloadCache::setShared(&pictures);
  PromotionPieces::allowSiblingSchemes();
  // The readers log every refusal; millions of lines would only slow the run.
  Log::setSink([](const QString&) {});
}

QString PromotionFuzzSetting::scratchTemplate() {
  // Every input writes its document through AtomicFile, which syncs it to disk: in
  // memory that costs nothing.
  const QString memory = QStringLiteral("/dev/shm");
  return QDir(memory).exists() ? memory + QStringLiteral("/tarvek-fuzz-XXXXXX") : QString();
}

void PromotionFuzzSetting::settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PromotionFuzzSetting::writeFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty() || !AtomicFile::writeFile(path, bytes)) std::abort();
}
