// Shared set-up of the Facebook tests: the fake Graph server on 127.0.0.1 that the
// settings point at, virtual time, private user defaults, library, picture cache
// and token file in a temporary folder, a desktop that records the pages it is
// asked to open, a fresh Facebook session for each test, and renders of the window.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "EventLoopWait.h"
#include "FakeGraphServer.h"
#include "NetworkIdle.h"
#include "TestPictures.h"
#include "core/library/LibraryManager.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/facebook/FacebookSession.h"
#include "platform/facebook/FacebookTokenStore.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/ServiceSettings.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenTestSupport.h"
#include "support/RecordingUrlOpener.h"

class FacebookTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    UserDefaults::setStandardUserDefaultsFile(dir_.filePath("defaults.ini"));
    LibraryManager::sharedManager().setFolders(dir_.filePath("docs"), dir_.filePath("caches"));
    FacebookTokenStore::setPathForTesting(dir_.filePath("config/Tarvek/facebook-token.json"));
    graph_.install();
    UrlOpener::setShared(&desktop_);
    cache_ = std::make_unique<ImageDownloadCache>(dir_.filePath("images"), ImageDownloadCache::kDefaultMaxBytes,
                                                  HttpClient::shared());
    ImageDownloadCache::setShared(cache_.get());
    FacebookSession::resetActiveSession();
    useProfile("phone");
  }
  void TearDown() override {
    settle();
    FacebookSession::resetActiveSession();
    ImageDownloadCache::setShared(nullptr);
    cache_.reset();
    UrlOpener::setShared(nullptr);
    FakeGraphServer::uninstall();
    HttpClient::shared().setMaxTimeoutMs(0);
    FacebookTokenStore::setPathForTesting(QString());
    LibraryManager::sharedManager().waitUntilIdle();
    UserDefaults::setStandardUserDefaultsFile(QString());
    ScreenTest::TearDown();
  }

  FacebookSession& session() { return FacebookSession::activeSession(); }
  QString tokenFile() const { return dir_.filePath("config/Tarvek/facebook-token.json"); }

  // Serves the main thread until every request has its answer and what the answers
  // queued has run; virtual time stands still meanwhile.
  static void settle() {
    EXPECT_TRUE(waitUntil(networkIdle));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  // Moves virtual time in short steps, settling after each.
  void advance(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += 0.25) {
      clock_.advance(std::min(0.25, seconds - done));
      settle();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Lets a device login run its polls until the fake server has answered them all.
  void passLoginPolls(int polls) { advance(FakeGraphServer::kInterval * polls + 0.5); }

  AlertView* shownAlert() const {
    for (AlertView* alert : window_->findChildren<AlertView*>())
      if (alert->isShown()) return alert;
    return nullptr;
  }
  // Saves the window to $TARVEK_RENDER_DIR/<name>.png when that is set.
  void render(const QString& name) {
    const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(window_->savePng(QDir(dir).filePath(name + ".png")));
    }
  }
  // Every file under the temporary folder, other than the token's own, that holds
  // `secret`.
  QStringList filesHolding(const QString& secret) const {
    QStringList found;
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path == tokenFile()) continue;
      QFile file(path);
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8())) found.append(path);
    }
    return found;
  }

  QTemporaryDir dir_;
  FakeGraphServer graph_;
  RecordingUrlOpener desktop_;
  std::unique_ptr<ImageDownloadCache> cache_;
};
