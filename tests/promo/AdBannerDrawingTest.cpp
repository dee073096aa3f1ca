// What the house-ad banner draws and how a person meets it: the collection's icons,
// placeholders, ribbons, title, arrows and hints where the layout puts them; text and
// image ads with their labels, picture, touch area and close button; clicks on all
// of them through the window; and the banner sliding onto the home screen and into
// the result screen's top bar.
// Set TARVEK_RENDER_DIR to also save the screens as PNG on phone, tall phone and
// tablet.
#include <QImage>
#include <gtest/gtest.h>

#include "FakeMakerServer.h"
#include "PromoTestSupport.h"
#include "ScriptedAdNetwork.h"
#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "core/promo/AdBannerPiece.h"
#include "core/promo/AdBannerView.h"
#include "core/promo/CollectionBannerLayout.h"
#include "core/promo/MoreAppsBadge.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/PromotionPieces.h"
#include "core/promo/ResultPromotionPiece.h"
#include "core/screens/KelvoFiltersView.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"
#include "core/screens/KelvoResultViewController.h"
#include "platform/ImageLoader.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/net/LinkPolicy.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DrawingChecks.h"
#include "platform/ui/RealInput.h"

namespace {

using namespace RealInput;
using FakeMaker::app;
using FakeMaker::textAd;

QJsonObject everyCheck(const char* type, const QJsonArray& ads, bool collection = false) {
  const QString t = QString::fromLatin1(type);
  return QJsonObject{{"enabled-" + t, true}, {"ads-" + t, ads}, {"frequency-" + t, 1}, {"display-position-" + t, 0},
                     {"use-collection-ad-only-" + t, collection}};
}

QJsonObject bothTypes(const QJsonObject& home, const QJsonObject& result) {
  QJsonObject out = home;
  for (auto it = result.begin(); it != result.end(); ++it) out[it.key()] = it.value();
  return out;
}

TEST(CollectionBannerLayoutTest, PlacesIconsPlaceholdersAndHintsForEachCount) {
  struct Case {
    const char* name;
    const char* type;
    int count;
    SizeF size;
    bool tablet;
    QList<PointF> icons;
    QList<PointF> placeholders;
    bool arrow;
    PointF arrowCentre;
    bool resultHint;
  };
  const SizeF homePhone(254, 284), homeTablet(336, 560), resultPhone(320, 48), resultTablet(768, 48);
  const Case cases[] = {
      {"home, 4", "home", 4, homePhone, false, {{52, 150}, {127, 150}, {202, 150}, {52, 225}},
       {{127, 225}, {202, 225}}, false, {}, false},
      {"home, 6", "home", 6, homePhone, false,
       {{52, 150}, {127, 150}, {202, 150}, {52, 225}, {127, 225}, {202, 225}}, {}, false, {}, false},
      {"home, 3", "home", 3, homePhone, false, {{52, 170}, {127, 170}, {202, 170}}, {}, true, {122, 224}, false},
      {"home, 1", "home", 1, homePhone, false, {{127, 170}}, {}, true, {122, 224}, false},
      {"home tablet, 2", "home", 2, homeTablet, true, {{130.5f, 270}, {205.5f, 270}}, {}, true, {163, 324}, false},
      {"result, 2", "result", 2, resultPhone, false, {{32.5f, 24}, {87.5f, 24}}, {}, false, {}, true},
      {"result, 3", "result", 3, resultPhone, false, {{105, 24}, {160, 24}, {215, 24}}, {}, false, {}, false},
      {"result tablet, 5", "result", 5, resultTablet, true,
       {{174, 24}, {229, 24}, {284, 24}, {339, 24}, {394, 24}}, {}, false, {}, true},
      {"other", "banner", 2, SizeF(100, 100), false, {}, {}, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CollectionBannerLayout layout = CollectionBannerLayout::make(c.type, c.count, c.size, c.tablet);
    EXPECT_EQ(layout.iconCentres, c.icons);
    EXPECT_EQ(layout.placeholderCentres, c.placeholders);
    EXPECT_EQ(layout.hasArrow, c.arrow);
    if (c.arrow) {
      EXPECT_EQ(layout.arrowCentre, c.arrowCentre);
      EXPECT_EQ(layout.hintCentre, PointF(c.arrowCentre.x + 5, c.arrowCentre.y + 26));
    }
    EXPECT_EQ(layout.hasResultHint, c.resultHint);
  }
  EXPECT_EQ(CollectionBannerLayout::maxProductsFor("home"), 6);
  EXPECT_EQ(CollectionBannerLayout::maxProductsFor("result"), 5);
  EXPECT_EQ(CollectionBannerLayout::maxProductsFor("banner"), 4);
  // The result hint's arrow ends where the next icon would start.
  const CollectionBannerLayout two = CollectionBannerLayout::make("result", 2, SizeF(320, 48), false);
  EXPECT_EQ(two.resultArrowCentre(28), PointF(32.5f + 110 - 14, 24));
}

TEST(CollectionBannerLayoutTest, NewProductsComeFirstThenTheOthersInListOrder) {
  QVariantList apps;
  for (const auto& [scheme, isNew] : QList<QPair<QString, bool>>{{"o1", false}, {"o2", false}, {"n1", true},
                                                                  {"o3", false}, {"n2", true}, {"o4", false},
                                                                  {"o5", false}})
    apps.append(QVariantMap{{"urlScheme", scheme}, {"new", isNew}});
  QStringList order;
  for (const QVariant& a : AdBannerView::processAppList(apps, 6)) order << a.toMap().value("urlScheme").toString();
  EXPECT_EQ(order, (QStringList{"n1", "n2", "o1", "o2", "o3", "o4"}));
  order.clear();
  for (const QVariant& a : AdBannerView::processAppList(apps, 1)) order << a.toMap().value("urlScheme").toString();
  EXPECT_EQ(order, QStringList{"n1"});
}

class Listener : public AdBannerViewDelegate {
 public:
  void adBannerIsAvailable(AdBannerView*) override { events.append("available"); }
  void adBannerDidTouch(AdBannerView*) override { events.append("touch"); }
  void adBannerShouldClose(AdBannerView*) override { events.append("close"); }
  QStringList events;
};

class AdBannerDrawingTest : public PromoTest {
 protected:
  void SetUp() override {
    PromoTest::SetUp();
    AdNetwork::setShared(&network_);
    LibraryManager::sharedManager().setFolders(dir_.filePath("docs"), dir_.filePath("caches"));
    maker_.serveAdPictures("selvik-ad", SizeF(254, 284), SizeF(336, 560), "Selvik\nSee yourself at 80!");
  }
  void TearDown() override {
    window_.reset();
    LibraryManager::sharedManager().waitUntilIdle();
    QCoreApplication::processEvents();
    ChoicesManager::sharedManager().reset();
    AdNetwork::setShared(nullptr);
    PromoTest::TearDown();
  }
  // The product list cached, as the more-apps button leaves it.
  void cacheAppList(const QJsonArray& apps) {
    maker_.setAppList(FakeMaker::appList(apps));
    MoreAppsChecker list;
    list.check();
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading(); }));
  }
  AdBannerView* shownBanner(const char* type, const QJsonObject& document) {
    maker_.setAdBanner(document);
    NavigationController* nav = showStack(screen("host"));
    auto* banner = new AdBannerView(QString::fromLatin1(type));
    banner->setDelegate(&listener_);
    nav->topViewController()->view()->addSubview(banner);
    banner->check();
    waitUntil(networkIdle);
    settle();
    return banner;
  }
  // Saves `count` library entries of the sample portrait.
  void addEntries(int count) {
    const QImage sample = ImageLoader::load(QDir(ResourceLoader::root()).filePath("sample/astronaut.png")).image.uprightBitmap();
    const QImage portrait = sample.copy(96, 0, 320, 480).scaled(320, 480);
    for (int i = 0; i < count; ++i) {
      QImage tinted = portrait;
      if (i % 2) tinted = tinted.mirrored(true, false);
      ASSERT_FALSE(LibraryManager::sharedManager().saveNewPhotoWithNormal(Image(tinted), Image(tinted)).isEmpty());
    }
  }
  void waitForPictures() {
    waitUntil(networkIdle);
    settle();
  }
  void render(QWidget* what, const QString& name) {
    const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
    if (dir.isEmpty()) return;
    EXPECT_TRUE(AppWindow::savePng(what, DeviceProfile::current().scale, dir + "/" + name + ".png"));
  }

  FakeMaker::Server maker_{server_};
  ScriptedAdNetwork network_;
  Listener listener_;
};

TEST_F(AdBannerDrawingTest, AHomeCollectionOfFourFillsItsSecondRowWithPlaceholders) {
  cacheAppList({app("selvik"), app("zorvan", true), app("kaplin", true, true), app("dunmir"), app("fenwix"),
                app("tarvek")});
  desktop_.install("fenwix");
  AdBannerView* banner = shownBanner("home", everyCheck("home", {}, true));
  ASSERT_EQ(listener_.events, QStringList{"available"});
  // New ones first: zorvan, kaplin, then selvik and dunmir; tarvek is this product.
  QStringList order;
  for (const QVariant& a : banner->apps()) order << a.toMap().value("urlScheme").toString();
  EXPECT_EQ(order, (QStringList{"zorvan", "kaplin", "selvik", "dunmir"}));
  ASSERT_EQ(banner->iconButtons().size(), 4);
  const RectF expected[] = {{52 - 28.5f, 150 - 28.5f, 57, 57}, {127 - 28.5f, 150 - 28.5f, 57, 57},
                            {202 - 28.5f, 150 - 28.5f, 57, 57}, {52 - 28.5f, 225 - 28.5f, 57, 57}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(banner->iconButtons()[i]->frame(), expected[i]) << i;
    EXPECT_EQ(banner->iconButtons()[i]->tag(), i);
  }
  ASSERT_EQ(banner->placeholders().size(), 2);
  EXPECT_EQ(banner->placeholders()[0]->frame(), RectF(127 - 28.5f, 225 - 28.5f, 57, 57));
  EXPECT_EQ(banner->hintLabel(), nullptr);
  ASSERT_NE(banner->titleView(), nullptr);
  EXPECT_EQ(banner->titleView()->center(), PointF(127, 75));
  // Ribbons: "new" on zorvan, "free" (which wins) on kaplin, at the icons' corners.
  const QList<MoreAppsBadge*> badges = banner->findChildren<MoreAppsBadge*>();
  ASSERT_EQ(badges.size(), 2);
  EXPECT_EQ(badges[0]->frame(), RectF(expected[0].origin, SizeF(35, 35)));
  EXPECT_EQ(badges[1]->frame(), RectF(expected[1].origin, SizeF(35, 35)));
  const QColor kaplinRibbon = badges[1]->image().bitmap().pixelColor(6, 10);
  EXPECT_GT(kaplinRibbon.green(), kaplinRibbon.red());
  // The close button sits at the top right.
  ASSERT_NE(banner->closeButton(), nullptr);
  const SizeF close = ResourceLoader::imageNamed("ad-banner-bt-close.png").size();
  EXPECT_EQ(banner->closeButton()->frame(), RectF(254 - close.width - 10, 14, close.width, close.height));

  // The icons come from the server; a click opens the product's store page.
  waitForPictures();
  EXPECT_FALSE(banner->iconButtons()[2]->image(ControlState::Normal).isNull());
  click(banner->iconButtons()[2]);
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://apps.tarvek.example/selvik")});
  ImageButton stray;
  stray.setTag(9);
  banner->openAppStore(&stray);
  EXPECT_EQ(desktop_.opened.size(), 1);
  click(banner->closeButton());
  settle();
  EXPECT_EQ(listener_.events, (QStringList{"available", "close"}));
}

TEST_F(AdBannerDrawingTest, FewProductsGetTheArrowAndTheHint) {
  struct Case {
    const char* type;
    const char* profile;
    QJsonArray apps;
    QString hint;  // empty: none
    float firstIconX;
  };
  const Case cases[] = {
      {"home", "phone", {app("selvik")}, "Only one left for you to discover!", 127},
      {"home", "phone", {app("selvik"), app("zorvan"), app("kaplin")}, "Only 3 left for you to discover!", 52},
      {"result", "phone", {app("selvik"), app("zorvan")}, "More funny faces from us", 32.5f},
      {"result", "phone", {app("selvik"), app("zorvan"), app("kaplin")}, "", 105},
      {"result", "tablet", {app("selvik"), app("zorvan"), app("kaplin")}, "More funny faces from us", 229},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.profile + " " + std::to_string(c.apps.size()));
    useProfile(c.profile);
    defaults().removeObjectForKey(MoreAppsChecker::kLastAppListUpload);
    defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
    cacheAppList(c.apps);
    AdBannerView* banner = shownBanner(c.type, everyCheck(c.type, {}, true));
    ASSERT_FALSE(banner->iconButtons().isEmpty());
    EXPECT_EQ(banner->iconButtons()[0]->center().x, c.firstIconX);
    EXPECT_EQ(banner->hintLabel() ? banner->hintLabel()->text() : QString(), c.hint);
    if (!c.hint.isEmpty()) {
      ASSERT_NE(banner->arrowView(), nullptr);
      EXPECT_EQ(banner->arrowView()->alpha(), 0.4f);
      if (QString(c.type) == "result") {
        // The hint follows the arrow, which follows the icons.
        const float iconsEnd = c.firstIconX + 55.0f * (c.apps.size() - 1) + 55.0f;
        EXPECT_EQ(banner->arrowView()->frame().maxX(), iconsEnd);
        EXPECT_EQ(banner->hintLabel()->x(), qRound(iconsEnd));
      }
    }
    window_.reset();
  }
}

TEST_F(AdBannerDrawingTest, ATextAdShowsItsLinesAndDotAndATouchOpensItsLink) {
  AdBannerView* banner = shownBanner(
      "result", everyCheck("result", {textAd("t", "Age yourself in one tap", "Selvik is here", "", "selvik://")}));
  desktop_.install("selvik");
  ASSERT_NE(banner->text1(), nullptr);
  EXPECT_EQ(banner->text1()->geometry(), QRect(45, 7, 260, 17));
  EXPECT_EQ(banner->text1()->text(), "Age yourself in one tap");
  EXPECT_EQ(banner->text2()->geometry(), QRect(45, 23, 260, 17));
  EXPECT_EQ(banner->text2()->text(), "Selvik is here");
  EXPECT_EQ(banner->closeButton(), nullptr);  // only the home banner has one
  // The dot in the ad's colour left of its "i", the background around it.
  const QImage picture = banner->backgroundImageView()->image().bitmap();
  const float s = banner->backgroundImageView()->image().scale();
  EXPECT_EQ(picture.pixelColor(qRound(15 * s), qRound(24 * s)), QColor(232, 115, 90));
  const QColor top = picture.pixelColor(qRound(200 * s), 0);
  EXPECT_NEAR(top.red(), 62, 2);
  EXPECT_NEAR(top.green(), 46, 2);
  EXPECT_EQ(banner->touchButton()->frame(), banner->bounds());
  // A click anywhere on it acts; an installed product's launch link opens it.
  clickAt(banner->window(), inWindow(banner, QPoint(300, 40)));
  settle();
  EXPECT_EQ(listener_.events, (QStringList{"available", "touch"}));
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("selvik://")});
}

// On the home banner a text ad's lines stop before the close button: a long line is
// cut with "…" rather than running under it; short lines keep their place and text.
TEST_F(AdBannerDrawingTest, AHomeTextAdsLinesStopBeforeTheCloseButton) {
  AdBannerView* banner = shownBanner(
      "home", everyCheck("home", {textAd("t", "Age", "Selvik makes every face look a lifetime older in a tap")}));
  ASSERT_NE(banner->closeButton(), nullptr);
  ASSERT_NE(banner->text2(), nullptr);
  const int closeLeft = qRound(banner->closeButton()->frame().x());
  EXPECT_LT(banner->text2()->geometry().right(), closeLeft) << "the second line runs under the close button";
  EXPECT_TRUE(banner->text2()->text().endsWith(QChar(0x2026))) << banner->text2()->text().toStdString();
  EXPECT_LE(banner->text2()->fontMetrics().horizontalAdvance(banner->text2()->text()), banner->text2()->width());
  EXPECT_EQ(banner->text1()->text(), "Age");
  EXPECT_EQ(banner->text1()->x(), 45);
  EXPECT_TRUE(RealInput::wholeWithinReach(banner->closeButton()));
}

TEST_F(AdBannerDrawingTest, AnAdLaunchesNoApplicationButTheMakersProducts) {
  // Handlers a desktop may well have, named by a hostile document.
  for (const char* action : {"steam://", "apt://", "ghelp://", "STEAM://"}) {
    SCOPED_TRACE(action);
    desktop_.install(QUrl(action).scheme());
    desktop_.opened.clear();
    defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
    AdBannerView* banner = shownBanner("result", everyCheck("result", {textAd(action, "Free games", "Tap here", "", action)}));
    ASSERT_NE(banner->touchButton(), nullptr);
    LogCapture log;
    clickAt(banner->window(), inWindow(banner, QPoint(300, 40)));
    settle();
    EXPECT_TRUE(desktop_.opened.isEmpty());
    EXPECT_TRUE(log.contains("AdBannerView: refused link")) << log.lines().join("|").toStdString();
    // The touch is answered: an alert says the link is not one Tarvek opens.
    QStringList told;
    for (AlertView* alert : banner->window()->findChildren<AlertView*>()) told << alert->message();
    EXPECT_EQ(told, QStringList{LocalizedTexts::text("link refused text")});
    window_.reset();
  }
  // A product of the list, not one the application knows of itself, may be.
  cacheAppList({app("vesprane")});
  desktop_.install("vesprane");
  desktop_.opened.clear();
  defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
  AdBannerView* banner = shownBanner("result", everyCheck("result", {textAd("v", "Vesprane", "is here", "", "vesprane://")}));
  clickAt(banner->window(), inWindow(banner, QPoint(300, 40)));
  settle();
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("vesprane://")});
}

// An ad that launches a product of the maker's that is not installed, or whose
// launch the desktop gives up, says so when touched.
TEST_F(AdBannerDrawingTest, AnAdsLaunchThatDoesNotHappenIsSaid) {
  cacheAppList({app("vesprane"), app("dunmir")});
  desktop_.install("dunmir");
  desktop_.failing << "dunmir";
  struct Case {
    const char* action;
    QString reason;
  };
  const Case cases[] = {{"vesprane://", LocalizedTexts::text("app not installed text")}, {"dunmir://", FakeDesktop::failure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
    // A touched ad is not shown again: each case has its own.
    AdBannerView* banner = shownBanner("result", everyCheck("result", {textAd(c.action, "Launch", "now", "", c.action)}));
    ASSERT_NE(banner->touchButton(), nullptr);
    clickAt(banner->window(), inWindow(banner, QPoint(300, 40)));
    settle();
    ASSERT_NE(alert(), nullptr) << "the launch that did not happen went unsaid";
    EXPECT_EQ(alert()->title(), LocalizedTexts::text("app not opened title"));
    EXPECT_EQ(alert()->message(), c.reason);
    window_.reset();
  }
}

TEST_F(AdBannerDrawingTest, AnImageAdShowsItsPictureForTheDevice) {
  for (const char* profile : {"phone-1x", "phone", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
    AdBannerView* banner =
        shownBanner("home", everyCheck("home", {FakeMaker::imageAd("selvik-ad", server_.baseUrl())}));
    ASSERT_NE(banner->adImageView(), nullptr);
    EXPECT_EQ(banner->adImageView()->frame(), banner->bounds());
    waitForPictures();
    const Image shown = banner->adImageView()->image();
    ASSERT_FALSE(shown.isNull());
    const DeviceProfile device = DeviceProfile::current();
    EXPECT_EQ(shown.bitmap().width(), qRound(banner->frame().width() * device.scale));
    window_.reset();
  }
  // A picture address that is no web address fetches nothing.
  QJsonObject ad = FakeMaker::imageAd("x", server_.baseUrl());
  ad["imageUrlRetina-iPad"] = "file:///etc/passwd";
  EXPECT_TRUE(AdBannerView::imageUrlOf(ad).isValid());  // refused later by the download policy
  EXPECT_FALSE(LinkPolicy::isDownloadable(AdBannerView::imageUrlOf(ad)));
}

class HomeBannerTest : public AdBannerDrawingTest {
 protected:
  KelvoHomeViewController* showHome(int entries) {
    addEntries(entries);
    PromotionPieces::install();
    home_ = std::make_shared<KelvoHomeViewController>();
    showStack(home_);
    clock_.advance(1.0);
    return home_.get();
  }
  AdBannerView* homeBanner() { return dynamic_cast<AdBannerPiece*>(home_->adBanner())->banner(); }
  // The banner shows `kind` ("image", "text" or "collection") and draws it whole.
  static void checkDrawn(AdBannerView* banner, const char* kind) {
    ASSERT_NE(banner, nullptr);
    const float scale = DeviceProfile::current().scale;
    QWidget* window = banner->window();
    EXPECT_TRUE(DrawingChecks::shownWhole(banner));
    const QString shown = banner->adImageView() ? "image" : banner->text1() ? "text" : "collection";
    EXPECT_EQ(shown, kind);
    if (banner->adImageView()) {
      EXPECT_TRUE(DrawingChecks::shownWhole(banner->adImageView()));
      EXPECT_TRUE(DrawingChecks::showsIn(window, banner->adImageView(), scale));
    }
    // The picture under everything, and the touch area over all of it, are left out.
    QList<QWidget*> parts;
    int icons = 0;
    for (QWidget* part : banner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!part->isVisible() || part == banner->touchButton() || part == banner->backgroundImageView() ||
          part == banner->adImageView())
        continue;
      SCOPED_TRACE(DrawingChecks::nameOf(part));
      EXPECT_TRUE(DrawingChecks::shownWhole(part));
      EXPECT_TRUE(DrawingChecks::showsIn(window, part, scale));
      if (dynamic_cast<QLabel*>(part)) EXPECT_TRUE(DrawingChecks::textFits(part));
      if (banner->iconButtons().contains(part)) ++icons;
      // A ribbon lies over its icon's corner.
      if (!dynamic_cast<MoreAppsBadge*>(part)) parts << part;
    }
    EXPECT_TRUE(DrawingChecks::apart(parts));
    if (shown == "collection") EXPECT_GT(icons, 0) << "no icon shows";
    if (shown == "text")
      for (QLabel* line : {banner->text1(), banner->text2()}) EXPECT_TRUE(parts.contains(line)) << "a line is missing";
  }
  std::shared_ptr<KelvoHomeViewController> home_;
};

TEST_F(HomeBannerTest, WithMoreThanTwoResultsTheBannerSlidesDownAndGoesOnATouchOrClose) {
  maker_.setAdBanner(everyCheck("home", {textAd("a", "Age yourself", "Selvik"), textAd("b", "Moustache", "Fenwix")}));
  KelvoHomeViewController* home = showHome(2);
  home->checkAdBanner();
  waitForPictures();
  EXPECT_EQ(maker_.downloads(FakeMaker::kAdBannerPath), 0);  // two results: no check

  addEntries(1);
  home->library()->update();
  home->checkAdBanner();
  waitForPictures();
  AdBannerView* banner = homeBanner();
  ASSERT_EQ(banner->parentWidget(), home->photoFrame());
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->presentedFrame(), RectF(0, -284, 254, 284));
  clock_.advance(0.5);
  EXPECT_GT(banner->presentedFrame().y(), -284.0f / 2);  // eased out: more than half way
  clock_.advance(0.5);
  EXPECT_EQ(banner->presentedFrame(), RectF(0, 0, 254, 284));
  EXPECT_TRUE(wholeWithinReach(banner->closeButton()));

  // A click on the ad opens its page and hides the banner.
  clickAt(window_.get(), inWindow(banner, QPoint(100, 200)));
  settle();
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://apps.tarvek.example/a")});
  EXPECT_FALSE(banner->isVisible());

  // The next check brings the next ad; its close button slides the banner back up.
  home->checkAdBanner();
  waitForPictures();
  clock_.advance(1.0);
  ASSERT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->ads()[banner->currentBannerIndex()].toObject().value("id").toString(), "b");
  click(banner->closeButton());
  settle();
  clock_.advance(0.5);
  EXPECT_EQ(banner->presentedFrame(), RectF(0, -284, 254, 284));
  EXPECT_EQ(banner->parentWidget(), home->photoFrame());
}

TEST_F(HomeBannerTest, AnAdWhosePictureCannotBeHadGivesWayToTheNextOrToNothing) {
  // Pictures that cannot be had, under every device's name of the picture: missing
  // (404), a page that is no picture, 10,000 x 10,000 pixels, an address the
  // download policy refuses.
  const auto serveEverySize = [this](const QString& id, const FakeHttpServer::Response& answer) {
    for (const char* suffix : {".png", "@2x.png", "-ipad.png", "-ipad@2x.png"}) server_.serve("/ads/" + id + suffix, answer);
  };
  serveEverySize("page", FakeHttpServer::Response::bytes("<html>sorry</html>", "text/html"));
  serveEverySize("huge", FakeHttpServer::Response::bytes(hugePlainPng(10000, 10000), "image/png"));
  QJsonObject refused = FakeMaker::imageAd("refused", server_.baseUrl());
  for (const char* key : {"imageUrl", "imageUrlRetina", "imageUrl-iPad", "imageUrlRetina-iPad"})
    refused[key] = "file:///etc/passwd";
  const QString base = server_.baseUrl();
  const QJsonObject missing = FakeMaker::imageAd("missing", base);
  maker_.setAdBanner(everyCheck("home", {missing, FakeMaker::imageAd("page", base), FakeMaker::imageAd("huge", base),
                                         refused, FakeMaker::imageAd("selvik-ad", base)}));
  KelvoHomeViewController* home = showHome(3);
  home->checkAdBanner();
  waitForPictures();
  clock_.advance(1.0);
  AdBannerView* banner = homeBanner();
  // The first ad whose picture is here: its picture fills the banner, and a click
  // on it opens its own page.
  ASSERT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->ads()[banner->currentBannerIndex()].toObject().value("id").toString(), "selvik-ad");
  ASSERT_NE(banner->adImageView(), nullptr);
  EXPECT_FALSE(banner->adImageView()->image().isNull());
  render(window_.get(), "banner-home-after-missing-pictures");
  clickAt(window_.get(), inWindow(banner, QPoint(100, 200)));
  settle();
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://apps.tarvek.example/selvik-ad")});
  desktop_.opened.clear();

  // With no picture to be had at all, no banner comes down over the library: a
  // click there reaches the library, not an empty box.
  maker_.setAdBanner(everyCheck("home", {missing, refused}));
  defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
  home->checkAdBanner();
  waitForPictures();
  clock_.advance(1.5);
  EXPECT_FALSE(banner->isVisible());
  EXPECT_FALSE(banner->isLoaded());
  render(window_.get(), "banner-home-no-picture-at-all");
  QWidget* reached = widgetAt(window_.get(), inWindow(home->photoFrame(), QPoint(100, 100)));
  EXPECT_TRUE(reached != banner && !banner->isAncestorOf(reached));
  EXPECT_TRUE(desktop_.opened.isEmpty());
}

TEST_F(AdBannerDrawingTest, ACollectionIconThatCannotBeHadLeavesItsPlaceholderAndOpensNothing) {
  // "nowhere" has no icon on the server; it is new and free, so it would have a ribbon.
  cacheAppList({app("selvik"), app("nowhere", true, true)});
  AdBannerView* banner = shownBanner("home", everyCheck("home", {}, true));
  ASSERT_EQ(banner->apps().size(), 2);
  EXPECT_EQ(banner->apps()[0].toMap().value("urlScheme").toString(), "nowhere");  // new ones first
  waitForPictures();
  ImageButton* nowhere = banner->iconButtons()[0];
  ImageButton* selvik = banner->iconButtons()[1];
  // The slot shows the placeholder picture, without a ribbon, and takes no click.
  EXPECT_FALSE(nowhere->isVisible());
  for (MoreAppsBadge* ribbon : banner->findChildren<MoreAppsBadge*>()) EXPECT_FALSE(ribbon->isVisible());
  ImageView* shown = nullptr;
  for (ImageView* view : banner->findChildren<ImageView*>(Qt::FindDirectChildrenOnly))
    if (view->isVisible() && view->frame() == nowhere->frame()) shown = view;
  ASSERT_NE(shown, nullptr) << "nothing shows in the slot";
  EXPECT_EQ(shown->image().bitmap(), ResourceLoader::imageNamed("ad-banner-collection-placeholder.png").bitmap());
  render(banner->window(), "banner-collection-icon-missing");
  clickAt(banner->window(), inWindow(banner, nowhere->geometry().center()));
  settle();
  EXPECT_TRUE(desktop_.opened.isEmpty());
  // The other product's icon is there and opens its page.
  ASSERT_TRUE(wholeWithinReach(selvik));
  EXPECT_FALSE(selvik->image(ControlState::Normal).isNull());
  click(selvik);
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://apps.tarvek.example/selvik")});
}

TEST_F(AdBannerDrawingTest, AResultBannerJoinsTheTopBar) {
  addEntries(1);
  maker_.setAdBanner(everyCheck("result", {textAd("a", "Age yourself in one tap", "Selvik is here")}));
  PromotionPieces::install();
  auto result = std::make_shared<KelvoResultViewController>();
  result->setPhotoName(LibraryManager::sharedManager().getPhotosList().first().chopped(4));
  NavigationController* nav = showStack(screen("home"));
  nav->setDelegate(result.get());
  nav->pushViewController(result, false);
  const float barHeight = result->topBar()->frame().height();
  waitForPictures();
  auto* banner = result->topBar()->findChild<AdBannerView*>();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(result->topBar()->frame().height(), barHeight + 48);
  EXPECT_EQ(banner->frame(), RectF(0, 0, 320, 48));
}

// House ads and collections as they draw on the home and result screens of each
// device: the banner lies whole in the window, and every part of it (picture, lines,
// icons, ribbons, placeholders, title, arrow, hint, close button) lies whole inside it,
// shows in the window's picture, keeps its text inside its box and draws over no
// other part. With TARVEK_RENDER_DIR set, the screens are also saved as PNG.
TEST_F(HomeBannerTest, HouseAdsAndCollectionsDrawWholeOnEveryDevice) {
  cacheAppList({app("selvik"), app("zorvan", true), app("kaplin", true, true), app("dunmir"), app("fenwix", false, true),
                app("vesprane")});
  const QJsonObject imageHome = everyCheck("home", {FakeMaker::imageAd("selvik-ad", server_.baseUrl())});
  const QJsonObject textResult =
      everyCheck("result", {textAd("t", "Age yourself in one tap", "Selvik, free this week")});
  const QJsonObject collections = bothTypes(everyCheck("home", {}, true), everyCheck("result", {}, true));
  addEntries(3);
  PromotionPieces::install();
  for (const char* profile : {"phone", "phone-tall", "tablet"}) {
    useProfile(profile);
    for (const auto& [name, document] : {std::pair{"house-ad", bothTypes(imageHome, textResult)},
                                         std::pair{"collection", collections}}) {
      SCOPED_TRACE(QStringLiteral("%1 on %2").arg(name, profile).toStdString());
      maker_.setAdBanner(document);
      defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
      home_ = std::make_shared<KelvoHomeViewController>();
      NavigationController* nav = showStack(home_);
      clock_.advance(1.0);
      home_->checkAdBanner();
      waitForPictures();
      clock_.advance(1.5);
      {
        SCOPED_TRACE("home");
        checkDrawn(homeBanner(), name == std::string("house-ad") ? "image" : "collection");
      }
      render(window_.get(), QString("banner-home-%1-%2").arg(name, profile));

      auto result = std::make_shared<KelvoResultViewController>();
      result->setPhotoName(LibraryManager::sharedManager().getPhotosList().first().chopped(4));
      nav->setDelegate(result.get());
      nav->pushViewController(result, false);
      waitForPictures();
      result->showBarsAnimated(false);
      clock_.advance(1.0);
      {
        SCOPED_TRACE("result");
        checkDrawn(result->topBar()->findChild<AdBannerView*>(), name == std::string("house-ad") ? "text" : "collection");
      }
      render(window_.get(), QString("banner-result-%1-%2").arg(name, profile));
      window_.reset();
    }
  }
}

}  // namespace
