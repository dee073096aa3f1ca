// The infos screen and its copyrights page: texts, the device differences, the
// links handed to the desktop. Set TARVEK_RENDER_DIR to render it on phone and tablet.
#include <QCoreApplication>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "core/screens/KelvoInfosViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "support/RecordingUrlOpener.h"

namespace {

using RecordingOpener = RecordingUrlOpener;

class CornerButton : public KelvoInfosViewController::MoreAppsButton {
 public:
  explicit CornerButton(int* checks, SizeF size = SizeF(50, 40)) : checks_(checks) {
    view_ = new View(RectF(0, 0, size.width, size.height), nullptr);
  }
  View* view() override { return view_; }
  void check() override { ++*checks_; }

 private:
  View* view_;
  int* checks_;
};

class InfosScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UrlOpener::setShared(&opener_);
    savedVersion_ = QCoreApplication::applicationVersion();
  }
  void TearDown() override {
    KelvoInfosViewController::setMoreAppsButtonMaker({});
    QCoreApplication::setApplicationVersion(savedVersion_);
    UrlOpener::setShared(nullptr);
    ScreenTest::TearDown();
  }
  RecordingOpener opener_;
  QString savedVersion_;
  int checks_ = 0;
};

TEST_F(InfosScreenTest, PhoneShowsTextsBackAndCornerButton) {
  useProfile("phone-tall");
  QCoreApplication::setApplicationVersion("2.1");
  KelvoInfosViewController::setMoreAppsButtonMaker([this] { return std::make_unique<CornerButton>(&checks_); });
  auto infos = std::make_shared<KelvoInfosViewController>();
  showStack(infos);
  EXPECT_EQ(infos->versionLabel()->text(), "v 2.1");
  EXPECT_EQ(infos->siteLabel()->text(), LocalizedTexts::text("site label"));
  EXPECT_FALSE(infos->creditsLabel()->text().isEmpty());
  ASSERT_NE(infos->backButton(), nullptr);
  // Centred on the tall screen.
  EXPECT_EQ(infos->mainView()->frame().midY(), 568.0f / 2.0f);
  ASSERT_NE(infos->moreAppsButton(), nullptr);
  EXPECT_EQ(infos->moreAppsButton()->view()->frame(), RectF(270, 528, 50, 40));
  EXPECT_EQ(checks_, 1);
}

TEST_F(InfosScreenTest, TheCopyrightsButtonStandsClearOfThePhoneCorner) {
  for (const char* profile : {"phone", "phone-tall"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    // As large as the more-apps corner.
    KelvoInfosViewController::setMoreAppsButtonMaker(
        [this] { return std::make_unique<CornerButton>(&checks_, SizeF(80, 80)); });
    auto infos = std::make_shared<KelvoInfosViewController>();
    showStack(infos);
    EXPECT_TRUE(RealInput::wholeWithinReach(infos->copyrightsButton()));
    RealInput::click(infos->copyrightsButton());
    EXPECT_NE(infos->copyrightsView(), nullptr) << "the click did not reach the copyrights button";
  }
}

TEST_F(InfosScreenTest, TabletHasNoBackNorCornerButton) {
  useProfile("tablet");
  KelvoInfosViewController::setMoreAppsButtonMaker([this] { return std::make_unique<CornerButton>(&checks_); });
  auto infos = std::make_shared<KelvoInfosViewController>();
  showStack(infos);
  EXPECT_EQ(infos->backButton(), nullptr);
  EXPECT_EQ(infos->moreAppsButton(), nullptr);
  EXPECT_EQ(checks_, 0);
}

TEST_F(InfosScreenTest, LinksOpenTheirLocalizedUrls) {
  useProfile("phone");
  auto infos = std::make_shared<KelvoInfosViewController>();
  showStack(infos);
  const QStringList keys{"website url", "facebook url", "twitter url", "tarvek url",
                         "dunmir url",  "vesprane url", "kaplin url",  "selvik url"};
  for (const QString& key : keys) {
    opener_.opened.clear();
    tap(infos->linkButton(key));
    ASSERT_EQ(opener_.opened.size(), 1) << key.toStdString();
    EXPECT_EQ(opener_.opened[0], QUrl(LocalizedTexts::text(key)));
    EXPECT_TRUE(opener_.opened[0].scheme().startsWith("http")) << key.toStdString();
  }
}

TEST_F(InfosScreenTest, CopyrightsPageCoversTheScreenAndSendsLinksOut) {
  useProfile("phone");
  auto infos = std::make_shared<KelvoInfosViewController>();
  showStack(infos);
  tap(infos->copyrightsButton());
  CopyrightsView* page = infos->copyrightsView();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->frame(), RectF(0, 0, 320, 480));
  clock_.advance(CopyrightsView::kFadeDuration + 0.1);
  EXPECT_EQ(page->presentedAlpha(), 1.0f);
  EXPECT_TRUE(page->webView()->toPlainText().contains("Qt"));

  // Touches meant for the screen below land on the page.
  opener_.opened.clear();
  tap(infos->linkButton("website url"));
  const QPoint below = infos->linkButton("website url")->mapTo(infos->view(), QPoint(10, 10));
  EXPECT_EQ(infos->view()->childAt(below)->window(), page->window());
  EXPECT_TRUE(page->geometry().contains(below));

  emit page->webView()->anchorClicked(QUrl("https://www.qt.io/"));
  EXPECT_EQ(opener_.opened.last(), QUrl("https://www.qt.io/"));
  tap(page->closeButton());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(infos->copyrightsView(), nullptr);
}

TEST_F(InfosScreenTest, RenderInfos) {
  const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set TARVEK_RENDER_DIR to render";
  for (const char* profile : {"phone", "tablet-1x"}) {
    useProfile(profile);
    auto infos = std::make_shared<KelvoInfosViewController>();
    showStack(infos);
    clock_.advance(1.0);
    EXPECT_TRUE(window_->savePng(dir + "/infos-" + QString::fromLatin1(profile) + ".png"));
    infos->openCopyrights();
    clock_.advance(2.0);
    EXPECT_TRUE(window_->savePng(dir + "/copyrights-" + QString::fromLatin1(profile) + ".png"));
  }
}

}  // namespace
