// The infos screen and its copyrights page: texts, the device differences, the
// links handed to the desktop, and what it draws on each device.
#include <QCoreApplication>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "core/screens/CopyrightsView.h"
#include "core/screens/HousePalette.h"
#include "core/screens/KelvoInfosViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/DrawnLayout.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "support/RecordingUrlOpener.h"

namespace {

using RecordingOpener = RecordingUrlOpener;

// Counts the screen's check() calls through a counter the fixture owns. It gives a blank view of
// the requested size, 50 x 40 by default, so a test can see where the screen places the corner
// view and how often it asks for a check.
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
    // Links go to the recorder, which keeps each URL in opened.
    UrlOpener::setShared(&opener_);
    // The application version is global, so it is saved here and put back in TearDown.
    savedVersion_ = QCoreApplication::applicationVersion();
  }
  void TearDown() override {
    // Clearing the maker means later tests get no corner button unless they install a maker of
    // their own.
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
  // The label is "v " followed by the application version.
  EXPECT_EQ(infos->versionLabel()->text(), "v 2.1");
  EXPECT_EQ(infos->siteLabel()->text(), LocalizedTexts::text("site label"));
  EXPECT_FALSE(infos->creditsLabel()->text().isEmpty());
  ASSERT_NE(infos->backButton(), nullptr);
  // Centred on the tall screen.
  EXPECT_EQ(infos->mainView()->frame().midY(), 568.0f / 2.0f);
  ASSERT_NE(infos->moreAppsButton(), nullptr);
  // The corner view is set in the bottom right corner: 320 - 50 = 270 and 568 - 40 = 528.
  EXPECT_EQ(infos->moreAppsButton()->view()->frame(), RectF(270, 528, 50, 40));
  // Showing the screen calls check() once.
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
  // The tablet never calls the maker, so checks_ stays 0.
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
    // Each of the eight links opens exactly one URL, the localized text for its key, and that
    // URL's scheme is http or https.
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
  // On the phone the page covers the whole 320 x 480 screen.
  EXPECT_EQ(page->frame(), RectF(0, 0, 320, 480));
  // The wait runs 0.1 s past the fade, so the presented alpha has reached 1.
  clock_.advance(CopyrightsView::kFadeDuration + 0.1);
  EXPECT_EQ(page->presentedAlpha(), 1.0f);
  EXPECT_TRUE(page->webView()->toPlainText().contains("Qt"));

  // Touches meant for the screen below land on the page.
  opener_.opened.clear();
  tap(infos->linkButton("website url"));
  // A point 10 points inside the link button is mapped into the screen's view, and the widget
  // found there must belong to the page.
  const QPoint below = infos->linkButton("website url")->mapTo(infos->view(), QPoint(10, 10));
  EXPECT_EQ(infos->view()->childAt(below)->window(), page->window());
  EXPECT_TRUE(page->geometry().contains(below));

  // The signal is emitted directly, as a click on a link inside the page would emit it, and the
  // URL must be the last one handed to the opener.
  emit page->webView()->anchorClicked(QUrl("https://www.qt.io/"));
  EXPECT_EQ(opener_.opened.last(), QUrl("https://www.qt.io/"));
  tap(page->closeButton());
  // Qt's deferred deletions are processed before the check, so a page released with deleteLater is
  // already gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(infos->copyrightsView(), nullptr);
}

// Draws the screen and its copyrights page on each device: every button and text
// inside the window and drawn, the rows and the siblings apart, each text whole,
// the cream behind; on the phone the corner button clear of the copyrights button.
// With TARVEK_RENDER_DIR naming a folder, each picture is also saved there.
TEST_F(InfosScreenTest, DrawsTextsButtonsAndCopyrightsWholeOnEachDevice) {
  using namespace DrawnLayout;
  const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
  QCoreApplication::setApplicationVersion("2.1");
  KelvoInfosViewController::setMoreAppsButtonMaker([this] { return std::make_unique<CornerButton>(&checks_); });
  // Each profile gives its own scale, which maps point rectangles onto the pixels of the rendered
  // picture.
  for (const char* profile : {"phone", "phone-tall", "tablet-1x"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    const float scale = DeviceProfile::current().scale;
    auto infos = std::make_shared<KelvoInfosViewController>();
    showStack(infos);
    // The clock runs one second so that the drawing is made once the screen has settled.
    clock_.advance(1.0);
    const QImage shown = window_->renderImage();
    if (!dir.isEmpty()) EXPECT_TRUE(shown.save(dir + "/infos-" + QString::fromLatin1(profile) + ".png"));

    std::vector<QWidget*> rows, siblings;
    for (const char* key : {"website url", "facebook url", "twitter url"}) rows.push_back(infos->linkButton(key));
    for (const char* key : {"tarvek url", "dunmir url", "vesprane url", "kaplin url", "selvik url"})
      siblings.push_back(infos->linkButton(key));
    const std::vector<QLabel*> labels{infos->siteLabel(),      infos->facebookLabel(), infos->twitterLabel(),
                                      infos->alsoLabel(),      infos->creditsLabel(),  infos->copyrightLabel(),
                                      infos->versionLabel()};
    expectInsideWindow(rows);
    expectInsideWindow(siblings);
    expectInsideWindow({infos->copyrightsButton()});
    expectApart(rows);
    expectApart(siblings);
    for (QLabel* label : labels) {
      expectInsideWindow({label});
      expectTextFits(label);
      // A label needs at least two colours, its text and what lies behind it. A button needs at
      // least three.
      EXPECT_GE(coloursOver(shown, scale, placeOf(label)), 2) << "no text drawn: " << label->text().toStdString();
    }
    for (QWidget* button : rows) EXPECT_GE(coloursOver(shown, scale, placeOf(button)), 3) << "blank row";
    for (QWidget* button : siblings) EXPECT_GE(coloursOver(shown, scale, placeOf(button)), 3) << "blank sibling";
    EXPECT_GE(coloursOver(shown, scale, placeOf(infos->copyrightsButton())), 3) << "blank copyrights button";
    // The copyrights button's title is whole, in the width its picture gives it.
    const QFontMetrics title(infos->copyrightsButton()->font());
    EXPECT_LE(title.horizontalAdvance(infos->copyrightsButton()->title(ControlState::Normal)),
              infos->copyrightsButton()->width() - 12);
    // Cream behind: the margin left of the rows.
    const QRect margin(placeOf(rows.front()).left() - 12, placeOf(rows.front()).top(), 8,
                       placeOf(rows.back()).bottom() - placeOf(rows.front()).top());
    EXPECT_GT(shareOf(shown, scale, margin, HousePalette::cream(), 4), 0.98) << "the background is not the house cream";
    // Only phones have the back button and the corner view.
    if (DeviceProfile::current().isPhone()) {
      ASSERT_NE(infos->moreAppsButton(), nullptr);
      expectInsideWindow({infos->backButton(), infos->moreAppsButton()->view()});
      expectApart({infos->backButton(), rows.front()});
      expectApart({infos->moreAppsButton()->view(), infos->copyrightsButton()});
      EXPECT_GE(coloursOver(shown, scale, placeOf(infos->backButton())), 3) << "blank back button";
    }

    RealInput::click(infos->copyrightsButton());
    // Two seconds is well past the page's fade, so the page is drawn fully opaque.
    clock_.advance(2.0);
    CopyrightsView* page = infos->copyrightsView();
    ASSERT_NE(page, nullptr);
    const QImage copyrights = window_->renderImage();
    if (!dir.isEmpty()) EXPECT_TRUE(copyrights.save(dir + "/copyrights-" + QString::fromLatin1(profile) + ".png"));
    expectInsideWindow({page, page->closeButton(), page->webView()});
    // The close button sits on the page's corner, over its edge, within reach.
    EXPECT_TRUE(RealInput::wholeWithinReach(page->closeButton()));
    EXPECT_GE(coloursOver(copyrights, scale, placeOf(page->closeButton())), 3) << "blank close button";
    EXPECT_GE(coloursOver(copyrights, scale, placeOf(page->webView())), 2) << "the page shows no text";
  }
}

}  // namespace
