// Shared set-up of the promotion tests: a fake maker's server on 127.0.0.1 that the
// service settings point at, a calendar clock the test moves, private user
// defaults, Library folder and picture cache, a desktop whose installed products
// the test chooses, and a shown window with virtual time for the screens. The
// promotion pieces a test plugs into the screens are taken out afterwards.
#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "EventLoopWait.h"
#include "FakeHttpServer.h"
#include "NetworkIdle.h"
#include "RecordingUrlOpener.h"
#include "TestPictures.h"
#include "core/promo/PromotionPieces.h"
#include "core/promo/SpecialAdEffects.h"
#include "core/screens/KelvoFiltersView.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"
#include "core/screens/ResultPromotionHooks.h"
#include "platform/LibraryFolder.h"
#include "platform/UserDefaults.h"
#include "platform/WallClock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/LinkPolicy.h"
#include "platform/net/ServiceSettings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"

// The application's own scheme opens, as on a real desktop. The tool that opens a
// URL of a `failing` scheme starts and then fails, as xdg-open does when the
// application it starts gives up.
class FakeDesktop : public RecordingUrlOpener {
 public:
  FakeDesktop() : RecordingUrlOpener({QStringLiteral("tarvek")}) {}
  bool openURL(const QUrl& url, ToolReport report) override {
    if (!failing.contains(url.scheme())) return RecordingUrlOpener::openURL(url, std::move(report));
    opened.append(url);
    if (report) {
      report(ToolOutcome::started());
      report(ToolOutcome::failed(failure, QStringLiteral("xdg-open exited with 4")));
    }
    return true;
  }
  QSet<QString> failing;
  static inline const QString failure = QStringLiteral("The desktop could not start it.");
};

// Takes out whatever a test plugged into the screens' promotion seams.
inline void unplugPromotionPieces() {
  KelvoHomeViewController::setExtras({});
  ResultPromotionHooks::setPieceMaker({});
  KelvoInfosViewController::setMoreAppsButtonMaker({});
  KelvoFiltersView::setBadgeSourceMaker({});
  SpecialAdEffects::setMaker({});
}

class PromoTest : public ScreenTest {
 protected:
  // 2024-03-01 12:00 UTC in seconds since 2001.
  static constexpr double kStartDate = 730987200.0;

  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    UserDefaults::setStandardUserDefaultsFile(dir_.filePath("defaults.ini"));
    LibraryFolder::setRootForTesting(dir_.filePath("Library"));
    now_ = std::make_shared<double>(kStartDate);
    WallClock::setClock([now = now_] { return *now; });
    ServiceSettings::setOverride(ServiceSettings::kMakerServer, server_.baseUrl());
    UrlOpener::setShared(&desktop_);
    // The products the application knows of itself may be launched, as after a start.
    LinkPolicy::forgetApplicationSchemes();
    PromotionPieces::allowSiblingSchemes();
    cache_ = std::make_unique<ImageDownloadCache>(dir_.filePath("images"), ImageDownloadCache::kDefaultMaxBytes,
                                                  HttpClient::shared());
    ImageDownloadCache::setShared(cache_.get());
    useProfile("phone");
  }
  void TearDown() override {
    unplugPromotionPieces();
    HttpClient::shared().setMaxTimeoutMs(0);
    ImageDownloadCache::setShared(nullptr);
    cache_.reset();
    UrlOpener::setShared(nullptr);
    ServiceSettings::clearOverrides();
    WallClock::setClock({});
    LibraryFolder::setRootForTesting(QString());
    UserDefaults::setStandardUserDefaultsFile(QString());
    ScreenTest::TearDown();
  }
  void passTime(double seconds) { *now_ += seconds; }
  // The alert on screen, if any.
  AlertView* alert() {
    if (!window_) return nullptr;
    for (AlertView* a : window_->findChildren<AlertView*>())
      if (a->isShown()) return a;
    return nullptr;
  }
  // Clicks the alert's button and lets the alert leave.
  void answer(int index) {
    clock_.advance(1.0);  // the alert has come in
    AlertView* shown = alert();
    ASSERT_NE(shown, nullptr);
    RealInput::click(shown->buttonAtIndex(index));
    clock_.advance(1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Lets queued calls and answers from the fake server arrive.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

  QTemporaryDir dir_;
  FakeHttpServer server_;
  FakeDesktop desktop_;
  std::unique_ptr<ImageDownloadCache> cache_;
  std::shared_ptr<double> now_;
};
