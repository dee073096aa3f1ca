// The more-apps button, panel, icons and ribbons as a person meets them, with the
// list and icons served by a fake maker's server: the button appears and slides in,
// only its triangle takes clicks, the panel lays out on phone and tablet, icons
// launch or open store pages, and the filters strip and home screen show them.
// Set TARVEK_RENDER_DIR to also save the drawn button, panel and strip as PNG.
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "PromoTestSupport.h"
#include "core/promo/MoreAppsBadge.h"
#include "core/promo/MoreAppsButton.h"
#include "core/promo/MoreAppsButtonPiece.h"
#include "core/promo/MoreAppsPannel.h"
#include "core/promo/PromotionPieces.h"
#include "core/screens/KelvoFiltersView.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/DrawingChecks.h"
#include "platform/ui/RealInput.h"

namespace {

using Answer = FakeHttpServer::Response;
using namespace RealInput;

QByteArray listWith(const QList<QPair<QString, QString>>& apps, bool enabled = true) {
  // apps: (scheme, flags "n" new / "f" free)
  QStringList entries;
  for (const auto& [scheme, flags] : apps)
    entries << QStringLiteral(R"({"icon": "%1.png", "urlScheme": "%1", "name": "%2", "itunesLink": "https://apps.tarvek.example/%1", "new": %3, "free": %4})")
                   .arg(scheme, scheme.left(1).toUpper() + scheme.mid(1), flags.contains('n') ? "true" : "false",
                        flags.contains('f') ? "true" : "false");
  return QStringLiteral(R"({"enabled": %1, "apps": [%2],
    "newColorStart": [200, 40, 30], "newColorEnd": [120, 20, 10], "newTextColor": [255, 255, 255], "newShadowOpacity": 0.4,
    "freeColorStart": [30, 160, 60], "freeColorEnd": [10, 90, 30], "freeTextColor": [250, 250, 210], "freeShadowOpacity": 0.6})")
      .arg(enabled ? "true" : "false", entries.join(','))
      .toUtf8();
}

class MoreAppsScreensTest : public PromoTest {
 protected:
  void SetUp() override {
    PromoTest::SetUp();
    const QStringList schemes = {"selvik", "zorvan", "kaplin", "dunmir", "fenwix", "ravelle", "vesprane", "lumo"};
    for (int i = 0; i < schemes.size(); ++i) {
      const QByteArray icon = pngBytes(114, 114, QColor::fromHsv(i * 45, 160, 220));
      server_.serve("/data/icons/" + schemes[i] + "@2x.png", Answer::bytes(icon, "image/png"));
      server_.serve("/data/icons/" + schemes[i] + ".png", Answer::bytes(pngBytes(57, 57, QColor::fromHsv(i * 45, 160, 220)), "image/png"));
    }
    serveList({{"selvik", ""}, {"zorvan", "n"}, {"kaplin", "nf"}, {"dunmir", ""}});
  }
  void TearDown() override {
    KelvoHomeViewController::setExtras({});
    KelvoInfosViewController::setMoreAppsButtonMaker({});
    KelvoFiltersView::setBadgeSourceMaker({});
    PromoTest::TearDown();
  }
  void serveList(const QList<QPair<QString, QString>>& apps, bool enabled = true) {
    server_.serve("/data/appList-v2.php", Answer::json(listWith(apps, enabled)));
  }
  // A plain screen in a shown window, with the button in its bottom-right corner.
  MoreAppsButton* showButton() {
    NavigationController* nav = showStack(screen("host"));
    View* root = nav->topViewController()->view();
    auto* button = new MoreAppsButton;
    const SizeF s = DeviceProfile::current().screenBounds;
    button->setFrame(RectF(s.width - 80, s.height - 80, 80, 80));
    root->addSubview(button);
    root_ = root;
    return button;
  }
  // Checks and waits until the list has answered and the button has had its say.
  void checkAndSettle(MoreAppsButton* button) {
    button->check();
    waitUntil([&] { return !button->moreAppsChecker()->isLoading(); });
    settle();
  }
  MoreAppsPannel* panelOf(MoreAppsButton* button) {
    MoreAppsPannel* panel = button->pannel();
    clock_.advance(MoreAppsPannel::kAnimationDuration);
    return panel;
  }
  QWidget* window() { return root_->window(); }

  View* root_ = nullptr;
};

TEST_F(MoreAppsScreensTest, TheButtonShowsForAnEnabledListAndSlidesInFromTheCorner) {
  MoreAppsButton* button = showButton();
  button->check();
  EXPECT_TRUE(button->isHidden());
  ASSERT_TRUE(waitUntil([&] { return !button->isHidden(); }));
  EXPECT_EQ(button->backgroundLayer()->presentedFrame(), RectF(80, 80, 80, 80));
  clock_.advance(0.5);
  const RectF halfway = button->backgroundLayer()->presentedFrame();
  EXPECT_GT(halfway.x(), 0.0f);
  EXPECT_LT(halfway.x(), 40.0f);  // eased out: most of the way already
  clock_.advance(0.5);
  EXPECT_EQ(button->backgroundLayer()->presentedFrame(), RectF(0, 0, 80, 80));
  EXPECT_EQ(button->finalPos(), PointF(0, 0));

  // A later check hides it until the list answers again; a disabled list keeps it hidden.
  serveList({{"selvik", ""}}, false);
  passTime(86401);
  checkAndSettle(button);
  EXPECT_TRUE(button->isHidden());
}

// The maker switches the list off by leaving "enabled" out of it: the next day's
// list hides the button that yesterday's showed.
TEST_F(MoreAppsScreensTest, AListWithoutItsSwitchHidesTheButton) {
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  ASSERT_FALSE(button->isHidden());
  server_.serve("/data/appList-v2.php", Answer::json(R"({"apps": [{"icon": "selvik.png", "urlScheme": "selvik", "new": true}]})"));
  passTime(86401);
  checkAndSettle(button);
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(server_.requestCount("/data/appList-v2.php"), 2);
}

TEST_F(MoreAppsScreensTest, WithoutAnyServerTheButtonStaysHidden) {
  ServiceSettings::setOverride(ServiceSettings::kMakerServer, "http://127.0.0.1:1");
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  EXPECT_TRUE(button->isHidden());
}

TEST_F(MoreAppsScreensTest, OnlyClicksStrictlyInsideTheTriangleOpenThePanel) {
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  ASSERT_FALSE(button->isHidden());
  clock_.advance(1.0);
  struct Case {
    QPoint at;
    bool opens;
  };
  const Case cases[] = {
      {{10, 10}, false},  // top-left half
      {{40, 40}, false},  // on the diagonal
      {{79, 1}, false},   // on the diagonal near the corner
      {{70, 20}, true},   {{20, 75}, true}, {{60, 60}, true},
  };
  for (const Case& c : cases) {
    const QPoint at = inWindow(button, c.at);
    press(window(), at);
    EXPECT_EQ(button->darkEffect()->isVisible(), c.opens) << c.at.x() << "," << c.at.y();
    release(window(), at);
    EXPECT_FALSE(button->darkEffect()->isVisible());
    EXPECT_EQ(button->pannel() != nullptr, c.opens) << c.at.x() << "," << c.at.y();
    if (MoreAppsPannel* panel = button->pannel()) {
      clock_.advance(MoreAppsPannel::kAnimationDuration);
      click(panel->closeButton());
      clock_.advance(MoreAppsPannel::kAnimationDuration + 0.1);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(button->pannel(), nullptr);
    }
  }
}

TEST_F(MoreAppsScreensTest, TheButtonTakesTheNewColoursWhileANewProductWaits) {
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  EXPECT_EQ(button->shownStartColor(), QColor(200, 40, 30));
  desktop_.install("zorvan");
  EXPECT_EQ(button->shownStartColor(), QColor(200, 40, 30));  // kaplin is new too
  desktop_.install("kaplin");
  EXPECT_EQ(button->shownStartColor(), MoreAppsButton::fixedStartColor());
}

TEST_F(MoreAppsScreensTest, ThePanelListsInstalledProductsThenTheOthersInRowsOfFour) {
  serveList({{"selvik", ""}, {"zorvan", "n"}, {"kaplin", "nf"}, {"dunmir", ""}, {"fenwix", ""}, {"ravelle", "f"},
             {"vesprane", ""}, {"lumo", ""}});
  desktop_.installed << "selvik" << "dunmir" << "fenwix" << "vesprane" << "lumo";
  for (const char* profile : {"phone", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    MoreAppsButton* button = showButton();
    passTime(86401);
    checkAndSettle(button);
    button->openPannel();
    MoreAppsPannel* panel = panelOf(button);
    ASSERT_NE(panel, nullptr);
    const SizeF screen = DeviceProfile::current().screenBounds;
    const float T = QString(profile) == "tablet" ? 220.0f : 95.0f;
    EXPECT_EQ(panel->frame(), RectF(0, 0, screen.width, screen.height));
    // Where the column shows in the panel (it lies in a scroller that covers the panel
    // below its top edge).
    EXPECT_EQ(QRect(panel->column()->mapTo(panel->content(), QPoint(0, 0)), panel->column()->size()),
              QRect(int(screen.width / 2 - 160), 0, 320, int(screen.height)));
    const RectF close = panel->closeButton()->frame();
    EXPECT_EQ(close.y(), T);
    EXPECT_EQ(close.maxX(), screen.width - 18 + 10);
    EXPECT_EQ(panel->installedTitle()->geometry(), QRect(18, int(T), int(284 - close.width()), 40));

    // 5 installed: a row of 4 and a row of 1 with 3 empty slots; 3 others in one row.
    QStringList names;
    QList<RectF> frames;
    for (const auto& icon : panel->icons()) {
      names << icon->infos().value("name").toString();
      frames << icon->frame();
    }
    EXPECT_EQ(names, (QStringList{"Selvik", "Dunmir", "Fenwix", "Vesprane", "Lumo", "", "", "", "Zorvan", "Kaplin",
                                  "Ravelle", ""}));
    const float firstRow = T + 40 + 8;
    EXPECT_EQ(frames[0], RectF(18, firstRow, 55, 55));
    EXPECT_EQ(frames[3], RectF(18 + 3 * 75, firstRow, 55, 55));
    EXPECT_EQ(frames[4], RectF(18, firstRow + 79, 55, 55));
    const float othersTitle = firstRow + 79 + 55 + 38.4f;
    EXPECT_EQ(panel->notInstalledTitle()->y(), qRound(othersTitle));
    EXPECT_EQ(frames[8], RectF(18, othersTitle + 48, 55, 55));
    EXPECT_FALSE(panel->icons()[5]->isEnabled() && panel->icons()[5]->userInteractionEnabled());
    // Ribbons only on products to discover that are new or free; free wins.
    EXPECT_EQ(panel->icons()[8]->badge() != nullptr, true);   // Zorvan, new
    EXPECT_EQ(panel->icons()[9]->badge() != nullptr, true);   // Kaplin, new and free
    EXPECT_EQ(panel->icons()[10]->badge() != nullptr, true);  // Ravelle, free
    EXPECT_EQ(panel->icons()[0]->badge(), nullptr);
    const QColor kaplinRibbon = panel->icons()[9]->badge()->image().bitmap().pixelColor(6, 10);
    EXPECT_GT(kaplinRibbon.green(), kaplinRibbon.red());  // the free colours
    const QColor zorvanRibbon = panel->icons()[8]->badge()->image().bitmap().pixelColor(6, 10);
    EXPECT_GT(zorvanRibbon.red(), zorvanRibbon.green());
    // The icons arrive from the server.
    ASSERT_TRUE(waitUntil([&] { return !panel->icons()[0]->iconView()->image().isNull(); }));
    window_.reset();
  }
}

// Many products: the column scrolls above the footer instead of running under it; the
// last product is reached by dragging the scroll bar down.
TEST_F(MoreAppsScreensTest, ManyProductsScrollAboveTheFooter) {
  QList<QPair<QString, QString>> apps;
  for (int i = 0; i < 26; ++i) apps.append({QStringLiteral("product%1").arg(i), ""});
  serveList(apps);
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  button->openPannel();
  MoreAppsPannel* panel = panelOf(button);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->icons().size(), 28);
  QPointer<MoreAppsIcon> last = panel->icons()[25];
  const QRect footer(panel->footer()->mapTo(window(), QPoint(0, 0)), panel->footer()->size());
  EXPECT_FALSE(RealInput::wholeWithinReach(last)) << "the last product was in reach before scrolling";
  QScrollBar* bar = panel->scroller()->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  // The scroll bar's handle, dragged to the bottom with the mouse.
  const QPoint top = bar->mapTo(window(), QPoint(bar->width() / 2, 20));
  RealInput::press(window(), top);
  for (int y = top.y(); y <= footer.top(); y += 20) RealInput::moveTo(window(), QPoint(top.x(), y));
  RealInput::release(window(), QPoint(top.x(), footer.top()));
  EXPECT_EQ(bar->value(), bar->maximum());
  ASSERT_TRUE(last);
  EXPECT_TRUE(RealInput::wholeWithinReach(last)) << "the last product stays out of reach";
  const QRect lastRect(last->mapTo(window(), QPoint(0, 0)), last->size());
  EXPECT_LE(lastRect.bottom(), footer.top()) << "the last product runs under the footer";
  EXPECT_TRUE(RealInput::wholeWithinReach(panel->closeButton()));
  // What scrolled up stays inside the panel: above its top edge the screen below shows
  // through the darkening, neither products nor the scroll bar.
  const QPoint abovePanel = panel->content()->mapTo(window(), QPoint(panel->content()->width() / 2, 60));
  QWidget* hit = RealInput::widgetAt(window(), abovePanel);
  EXPECT_TRUE(hit == nullptr || !panel->scroller()->isAncestorOf(hit)) << "the scrolled column shows above the panel";
  const QPoint barTop = bar->mapTo(window(), QPoint(0, 0));
  EXPECT_GE(barTop.y(), panel->content()->mapTo(window(), QPoint(0, 75)).y()) << "the scroll bar starts above the panel";
}

TEST_F(MoreAppsScreensTest, WithNothingInstalledTheOthersTitleSitsLevelWithTheCloseButton) {
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  button->openPannel();
  MoreAppsPannel* panel = panelOf(button);
  EXPECT_EQ(panel->installedTitle(), nullptr);
  EXPECT_EQ(panel->notInstalledTitle()->y(), qRound(panel->closeButton()->frame().y()));
  EXPECT_EQ(panel->icons().size(), 4);
}

TEST_F(MoreAppsScreensTest, ClickingAnIconLaunchesTheProductOrOpensItsStorePage) {
  server_.serve("/data/appList-v2.php", Answer::json(R"json({"enabled": true, "apps": [
      {"icon": "selvik.png", "urlScheme": "selvik", "name": "Selvik", "itunesLink": "https://apps.tarvek.example/selvik"},
      {"icon": "zorvan.png", "urlScheme": "zorvan", "name": "Zorvan", "itunesLink": "https://apps.tarvek.example/zorvan"},
      {"icon": "kaplin.png", "urlScheme": "kaplin", "name": "Kaplin", "itunesLink": "javascript:alert(1)"},
      {"icon": "dunmir.png", "urlScheme": "file", "name": "Dunmir", "itunesLink": "file:///etc/passwd"}]})json"));
  desktop_.installed << "selvik";
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  button->openPannel();
  MoreAppsPannel* panel = panelOf(button);
  const auto& icons = panel->icons();
  ASSERT_EQ(icons.size(), 8);  // 1 installed + 3 empty, 3 others + 1 empty
  click(icons[0]);
  click(icons[4]);
  click(icons[5]);
  click(icons[6]);
  click(icons[1]);  // an empty slot
  EXPECT_EQ(desktop_.opened, (QList<QUrl>{QUrl("selvik://"), QUrl("https://apps.tarvek.example/zorvan")}));
  EXPECT_EQ(icons[4]->iconView()->alpha(), 1.0f);
}

// Clicking an installed product whose launch does not happen says so: the desktop's
// tool gave up, or the product went away since the panel was drawn.
TEST_F(MoreAppsScreensTest, ALaunchThatDoesNotHappenIsSaid) {
  desktop_.installed << "selvik" << "zorvan";
  desktop_.failing << "selvik";
  MoreAppsButton* button = showButton();
  checkAndSettle(button);
  button->openPannel();
  MoreAppsPannel* panel = panelOf(button);
  ASSERT_EQ(panel->icons()[0]->infos().value("urlScheme"), "selvik");
  ASSERT_EQ(panel->icons()[1]->infos().value("urlScheme"), "zorvan");
  desktop_.installed.remove("zorvan");
  struct Case {
    int icon;
    QString reason;
  };
  const Case cases[] = {{0, FakeDesktop::failure}, {1, LocalizedTexts::text("app not installed text")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    click(panel->icons()[c.icon]);
    clock_.advance(1.0);
    ASSERT_NE(alert(), nullptr) << "the launch that did not happen went unsaid";
    EXPECT_EQ(alert()->title(), LocalizedTexts::text("app not opened title"));
    EXPECT_EQ(alert()->message(), c.reason);
    answer(0);
  }
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("selvik://")});
}

TEST_F(MoreAppsScreensTest, TheFiltersStripShowsTheFreeAndNewRibbonsOfTheCachedList) {
  serveList({{"selvik", "f"}, {"zorvan", "n"}, {"dunmir", ""}, {"fenwix", "nf"}});
  MoreAppsChecker download;
  download.check();
  ASSERT_TRUE(waitUntil([&] { return !download.isLoading(); }));
  PromotionPieces::install();
  showStack(screen("result"));
  KelvoFiltersView strip;
  QMap<QString, QString> ribbons;
  for (KelvoFiltersIcon* icon : strip.iconsArray()) {
    const QString scheme = icon->infos().value("appUrl").toString();
    if (scheme.isEmpty()) continue;
    ribbons[scheme] = !icon->freeBadge().isNull() ? "free" : !icon->newBadge().isNull() ? "new" : "-";
  }
  EXPECT_EQ(ribbons.value("selvik"), "free");
  EXPECT_EQ(ribbons.value("zorvan"), "new");
  EXPECT_EQ(ribbons.value("dunmir"), "-");
  EXPECT_EQ(ribbons.value("fenwix"), "free");
  EXPECT_EQ(ribbons.value("ravelle"), "-");  // not in the list
}

TEST_F(MoreAppsScreensTest, TheHomeScreenShowsTheButtonInTheHoleCornerAndItOpensThePanel) {
  PromotionPieces::install();
  auto home = std::make_shared<KelvoHomeViewController>();
  showStack(home);
  root_ = home->view();
  auto* piece = dynamic_cast<MoreAppsButtonPiece*>(home->moreAppsButton());
  ASSERT_NE(piece, nullptr);
  MoreAppsButton* button = piece->button();
  ASSERT_TRUE(waitUntil([&] { return !button->isHidden(); }));
  clock_.advance(1.0);
  const RectF hole = home->holeView()->frame();
  EXPECT_EQ(button->frame(), RectF(hole.maxX() - 80, hole.maxY() - 80, 80, 80));
  // The lower-right part of the corner reaches the button, over the grid.
  const QPoint target = inWindow(button, QPoint(65, 65));
  EXPECT_EQ(widgetAt(window(), target), button);
  clickAt(window(), target);
  ASSERT_NE(button->pannel(), nullptr);
  clock_.advance(MoreAppsPannel::kAnimationDuration);
  EXPECT_TRUE(wholeWithinReach(button->pannel()->closeButton()));
}

// Escape closes the panel as its close button does, and goes no further: the home
// screen stays.
TEST_F(MoreAppsScreensTest, EscapeClosesThePanel) {
  PromotionPieces::install();
  for (const char* profile : {"phone", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    auto home = std::make_shared<KelvoHomeViewController>();
    NavigationController* nav = showStack(home);
    root_ = home->view();
    MoreAppsButton* button = dynamic_cast<MoreAppsButtonPiece*>(home->moreAppsButton())->button();
    ASSERT_TRUE(waitUntil([&] { return !button->isHidden(); }));
    clock_.advance(1.0);
    clickAt(window(), inWindow(button, QPoint(65, 65)));
    ASSERT_NE(button->pannel(), nullptr);
    clock_.advance(MoreAppsPannel::kAnimationDuration);
    key(window(), Qt::Key_Escape);
    clock_.advance(MoreAppsPannel::kAnimationDuration + 0.1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button->pannel(), nullptr) << "Escape left the panel open";
    EXPECT_EQ(nav->topViewController(), home.get());
    window_.reset();
  }
}

// The button, the panel and the filters strip's ribbons as they draw on phone and
// tablet: the button shows in the window; the panel's titles, footer, close button
// and every slot lie whole in the window, apart, their texts inside their boxes; each
// product's icon shows in its own colour and its ribbon in the list's colours (red
// "new", green "free"), on the panel as on the strip. With TARVEK_RENDER_DIR set,
// the pictures are also saved there.
TEST_F(MoreAppsScreensTest, TheButtonPanelAndRibbonsDrawWholeInTheirColours) {
  const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
  const QStringList served = {"selvik", "zorvan", "kaplin", "dunmir", "fenwix", "ravelle", "vesprane"};
  serveList({{"selvik", ""}, {"zorvan", "n"}, {"kaplin", "nf"}, {"dunmir", ""}, {"fenwix", ""}, {"ravelle", "f"},
             {"vesprane", "n"}});
  desktop_.installed << "selvik" << "dunmir";
  const QMap<QString, QString> ribbons = {{"zorvan", "new"}, {"kaplin", "free"}, {"ravelle", "free"}, {"vesprane", "new"}};
  // The list's ribbon colours run from these to darker ones.
  const auto red = [](QColor c) { return c.red() > 100 && c.green() < 70 && c.blue() < 60; };
  const auto green = [](QColor c) { return c.green() > 80 && c.red() < 50 && c.blue() < 80; };
  PromotionPieces::install();
  for (const char* profile : {"phone", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    auto home = std::make_shared<KelvoHomeViewController>();
    showStack(home);
    root_ = home->view();
    const float scale = DeviceProfile::current().scale;
    MoreAppsButton* button = dynamic_cast<MoreAppsButtonPiece*>(home->moreAppsButton())->button();
    ASSERT_TRUE(waitUntil([&] { return !button->isHidden(); }));
    clock_.advance(1.0);
    EXPECT_TRUE(DrawingChecks::showsIn(window(), button, scale));
    if (!dir.isEmpty()) EXPECT_TRUE(AppWindow::savePng(root_, scale, dir + "/moreapps-button-" + profile + ".png"));

    clickAt(window(), inWindow(button, QPoint(65, 65)));
    MoreAppsPannel* panel = panelOf(button);
    ASSERT_NE(panel, nullptr);
    waitUntil(networkIdle);
    settle();
    QList<QWidget*> parts = {panel->installedTitle(), panel->notInstalledTitle(), panel->footer(), panel->closeButton()};
    for (QWidget* part : parts) {
      EXPECT_TRUE(DrawingChecks::shownWhole(part));
      EXPECT_TRUE(DrawingChecks::showsIn(window(), part, scale));
      if (dynamic_cast<QLabel*>(part)) EXPECT_TRUE(DrawingChecks::textFits(part));
    }
    ASSERT_EQ(panel->icons().size(), 12);
    const QImage picture = AppWindow::renderImage(window(), scale);
    for (MoreAppsIcon* icon : panel->icons()) {
      EXPECT_TRUE(DrawingChecks::shownWhole(icon));
      parts << icon;
      const QString scheme = icon->infos().value("urlScheme").toString();
      if (scheme.isEmpty()) continue;
      SCOPED_TRACE(scheme.toStdString());
      EXPECT_TRUE(DrawingChecks::shownWhole(icon->nameLabel()));
      EXPECT_TRUE(DrawingChecks::textFits(icon->nameLabel()));
      parts << icon->nameLabel();
      // The icon's middle, clear of the ribbon, in the colour of its picture.
      const QRect middle = DrawnLayout::placeOf(icon->iconView()).adjusted(20, 30, -10, -10);
      const QColor own = QColor::fromHsv(static_cast<int>(served.indexOf(scheme)) * 45, 160, 220);
      EXPECT_GT(DrawingChecks::pixelsWhere(picture, middle, scale, DrawingChecks::near(own)),
                middle.width() * middle.height() * scale * scale / 2)
          << "the icon's own picture does not show";
      const QString ribbon = ribbons.value(scheme);
      if (ribbon.isEmpty()) {
        EXPECT_EQ(icon->badge(), nullptr);
        continue;
      }
      ASSERT_NE(icon->badge(), nullptr);
      EXPECT_TRUE(DrawingChecks::showsIn(window(), icon->badge(), scale));
      const QRect corner = DrawnLayout::placeOf(icon->badge());
      const int area = corner.width() * corner.height() * scale * scale;
      EXPECT_GT(DrawingChecks::pixelsWhere(picture, corner, scale, ribbon == "new" ? red : green), area / 10)
          << "no " << ribbon.toStdString() << " ribbon in its colour";
    }
    EXPECT_TRUE(DrawingChecks::apart(parts));
    if (!dir.isEmpty()) EXPECT_TRUE(picture.save(dir + "/moreapps-panel-" + profile + ".png"));

    // The strip's ribbons, in the top-left corner of each product's filter.
    const SizeF screen = DeviceProfile::current().screenBounds;
    auto* strip = new KelvoFiltersView;
    View stripRoot(RectF(0, 0, screen.width, strip->frame().height()), nullptr);
    stripRoot.addSubview(strip);
    const QImage drawn = AppWindow::renderImage(&stripRoot, scale);
    int shown = 0;
    for (KelvoFiltersIcon* icon : strip->iconsArray()) {
      const QString ribbon = ribbons.value(icon->infos().value("appUrl").toString());
      if (ribbon.isEmpty()) continue;
      SCOPED_TRACE(icon->infos().value("appUrl").toString().toStdString());
      const Image& badge = ribbon == "new" ? icon->newBadge() : icon->freeBadge();
      ASSERT_FALSE(badge.isNull());
      const QRect corner(icon->mapTo(&stripRoot, QPoint(0, 0)),
                         QSize(qRound(badge.size().width), qRound(badge.size().height)));
      EXPECT_TRUE(stripRoot.rect().contains(corner));
      const int area = corner.width() * corner.height() * scale * scale;
      EXPECT_GT(DrawingChecks::pixelsWhere(drawn, corner, scale, ribbon == "new" ? red : green), area / 10)
          << "no " << ribbon.toStdString() << " ribbon in its colour";
      ++shown;
    }
    EXPECT_GT(shown, 0) << "the strip has no product with a ribbon";
    if (!dir.isEmpty()) EXPECT_TRUE(drawn.save(dir + "/moreapps-ribbons-" + profile + ".png"));
    window_.reset();
  }
}

}  // namespace
