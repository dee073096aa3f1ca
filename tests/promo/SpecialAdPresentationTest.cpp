// The special ad as a person sees it: the header, the three bubbles rising into
// place after their delays with the overshooting ease, on phone, tall phone and
// tablet; the close button after 1.2 s, which leads home after the home screen was
// told to check its banner; the product's texts, icon and ribbon; the store page;
// the framed photo; and the interstitial's way through the screen.
#include <QLabel>
#include <gtest/gtest.h>

#include "SpecialAdTestSupport.h"
#include "core/promo/KelvoSpecialAdBubble.h"
#include "core/promo/SpecialAdLayout.h"
#include "core/screens/AdBannerHost.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RealInput.h"

namespace {

using namespace RealInput;

// The first screen of the stack, counting the banner checks it is asked for.
class Home : public ViewController, public AdBannerHost, public NavigationControllerDelegate {
 public:
  void checkAdBanner() override { ++checks; }
  int checks = 0;
};

class SpecialAdPresentationTest : public SpecialAdTest {
 protected:
  // A prepared demonstration shown over the home screen as the result screen shows
  // it: put below the top screen, which is then popped.
  KelvoSpecialAdViewController* present(const QJsonObject& document) {
    addEntries(2);
    maker_.setSpecialAd(document);
    KelvoSpecialAdViewController* ad = prepare();
    EXPECT_TRUE(ad->isAvailable());
    home_ = std::make_shared<Home>();
    nav_ = showStack(home_);
    nav_->pushViewController(screen("result"), false);
    nav_->insertViewController(ad_, 1);
    nav_->popViewControllerAnimated(true);
    clock_.advance(ViewController::kTransitionDuration);
    return ad;
  }
  KelvoSpecialAdViewController* presentDemonstration(bool isFree = true, bool isNew = true) {
    return present(FakeMaker::specialAd({idOf("selvik")}, 300, false, true, false, isFree, isNew));
  }

  std::shared_ptr<Home> home_;
  NavigationController* nav_ = nullptr;
};

TEST(KelvoSpecialAdBubbleTest, TheRiseEasesOutWithALittleOvershoot) {
  struct Case {
    double t, p;
  };
  const Case cases[] = {{0.0, 0.0}, {0.5, 1.00625}, {1.0, 1.0}};
  for (const Case& c : cases) EXPECT_NEAR(KelvoSpecialAdBubble::riseProgress(c.t), c.p, 1e-9) << c.t;
  double highest = 0.0, at = 0.0;
  for (double t = 0.0; t <= 1.0; t += 0.001) {
    if (KelvoSpecialAdBubble::riseProgress(t) > highest) {
      highest = KelvoSpecialAdBubble::riseProgress(t);
      at = t;
    }
  }
  EXPECT_NEAR(highest, 1.04, 0.005);
  EXPECT_NEAR(at, 0.66, 0.01);
}

TEST_F(SpecialAdPresentationTest, TheBubblesRiseIntoPlaceOneAfterTheOther) {
  struct Device {
    const char* profile;
    float u, wb, heights[3];
  };
  const Device devices[] = {
      {"phone", 0, 280, {70, 240, 86}},
      {"phone-tall", 0, 280, {80, 300, 100}},
      {"tablet", 110, 500, {70, 450, 86}},
  };
  for (const Device& d : devices) {
    SCOPED_TRACE(d.profile);
    useProfile(d.profile);
    defaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
    KelvoSpecialAdViewController* ad = presentDemonstration();
    const SizeF screen = DeviceProfile::current().screenBounds;
    const float gap = d.u > 0 ? 20 : 10;
    const float resting[3] = {d.u + 55 + d.heights[0] / 2, d.u + 55 + d.heights[0] + gap + d.heights[1] / 2,
                              d.u + 55 + d.heights[0] + gap + d.heights[1] + gap + d.heights[2] / 2};
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(ad->bubble(i), nullptr);
      EXPECT_EQ(ad->bubble(i)->bubbleFrame().size, SizeF(d.wb, d.heights[i]));
      // Waiting just below the screen.
      EXPECT_EQ(ad->bubble(i)->bubbleCenter(), PointF(screen.width / 2, screen.height + d.heights[i] / 2));
    }
    ASSERT_NE(ad->header(), nullptr);
    EXPECT_EQ(ad->header()->parentWidget()->geometry().center().x(), qRound(screen.width / 2) - 1);
    EXPECT_EQ(ad->header()->text(), "A surprise from Tarvek");

    // Follow each bubble tick by tick from the start of the presentation.
    float highest[3] = {1e9f, 1e9f, 1e9f};
    double risingFrom[3] = {-1, -1, -1};
    for (double t = 0.0; t < 2.2; t += 0.01) {
      clock_.advance(0.01);
      for (int i = 0; i < 3; ++i) {
        const float y = ad->bubble(i)->bubbleCenter().y;
        highest[i] = std::min(highest[i], y);
        if (risingFrom[i] < 0 && y < screen.height + d.heights[i] / 2) risingFrom[i] = t + 0.01;
      }
    }
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // Starts after its delay (the first tick comes 0.04 s later), ends near its place.
      EXPECT_NEAR(risingFrom[i], SpecialAdLayout::kRiseDelays[i] + KelvoSpecialAdBubble::kTick, 0.011);
      const PointF rest = ad->bubble(i)->bubbleCenter();
      EXPECT_EQ(rest.x, screen.width / 2);
      const float travel = screen.height + d.heights[i] / 2 - resting[i];
      // The last tick before the end is at most 0.04 s short of it, where the ease is
      // nearly flat.
      EXPECT_NEAR(rest.y, resting[i], travel * 0.01f);
      EXPECT_LT(highest[i], resting[i] - travel * 0.02f);  // it overshot on the way
      EXPECT_FALSE(ad->bubble(i)->isAnimating());
    }
    EXPECT_NEAR(ad->header()->parentWidget()->geometry().center().y(), d.u + 35, 1);
    window_.reset();
    ad_.reset();
  }
}

TEST_F(SpecialAdPresentationTest, TheCloseButtonComesAfterAPauseAndLeadsHome) {
  KelvoSpecialAdViewController* ad = presentDemonstration();
  // Shown: the clock starts again and the product is remembered.
  EXPECT_EQ(defaults().doubleForKey(KelvoSpecialAdViewController::kSpecialAdTimeAccumulated), 0.0);
  EXPECT_EQ(defaults().doubleForKey(KelvoSpecialAdViewController::kLastDidBecomeActive), kStartDate);
  EXPECT_EQ(defaults().stringForKey(KelvoSpecialAdViewController::kSpecialAdLastTransformation), idOf("selvik"));
  EXPECT_FALSE(defaults().boolForKey(KelvoSpecialAdViewController::kSpecialAdLastAdMob));
  clock_.advance(SpecialAdLayout::kCloseDelay - 0.01);
  EXPECT_EQ(ad->closeButton(), nullptr);
  clock_.advance(0.02);
  ASSERT_NE(ad->closeButton(), nullptr);
  EXPECT_EQ(ad->closeButton()->frame().origin, PointF(10, 10));
  EXPECT_EQ(ad->closeButton()->frame().size, ResourceLoader::imageNamed("special-ad-close.png").size());
  EXPECT_EQ(ad->closeButton()->presentedAlpha(), 0.0f);
  clock_.advance(1.0);
  EXPECT_EQ(ad->closeButton()->presentedAlpha(), 1.0f);
  EXPECT_TRUE(wholeWithinReach(ad->closeButton()));

  click(ad->closeButton());
  EXPECT_EQ(home_->checks, 1);
  EXPECT_EQ(nav_->delegate(), static_cast<NavigationControllerDelegate*>(home_.get()));
  clock_.advance(1.0);
  EXPECT_EQ(nav_->topViewController(), home_.get());
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(SpecialAdPresentationTest, TheLastBubbleSaysWhetherTheProductIsFreeOrNew) {
  struct Case {
    bool isFree, isNew;
    QString text;
    const char* badge;  // empty for none
  };
  const Case cases[] = {
      {true, true, "It's free! Get it now", "special-ad-badge-free.png"},
      {true, false, "It's free! Get it now", "special-ad-badge-free.png"},
      {false, true, "See it in the store", "special-ad-badge-new.png"},
      {false, false, "See it in the store", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " " + c.badge);
    defaults().removeObjectForKey(KelvoSpecialAdViewController::kLastSpecialAdUpload);
    defaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
    KelvoSpecialAdViewController* ad = presentDemonstration(c.isFree, c.isNew);
    EXPECT_EQ(ad->bubbleText(0)->text(), "Look at you with Selvik!");
    EXPECT_EQ(ad->bubbleText(2)->text(), c.text);
    EXPECT_EQ(ad->bubbleText(2)->geometry(), QRect(92, 0, 280 - 48 - 60, 86));
    EXPECT_EQ(ad->iconView()->frame(), RectF(16, 13, 60, 60));
    if (QString(c.badge).isEmpty()) {
      EXPECT_EQ(ad->badgeView(), nullptr);
    } else {
      ASSERT_NE(ad->badgeView(), nullptr);
      const SizeF size = ResourceLoader::imageNamed(c.badge).size();
      EXPECT_EQ(ad->badgeView()->frame(), RectF(280 - size.width, 0, size.width, size.height));
      EXPECT_EQ(ad->badgeView()->image().bitmap().cacheKey() != 0, true);
    }
    // The icon comes from the maker's server, at the screen's scale.
    ASSERT_TRUE(waitUntil([&] { return !ad->iconView()->image().isNull(); }));
    EXPECT_EQ(ad->iconView()->image().scale(), 2.0f);
    window_.reset();
    ad_.reset();
  }
}

TEST_F(SpecialAdPresentationTest, EachBubbleOpensTheStorePageInTheBrowser) {
  KelvoSpecialAdViewController* ad = presentDemonstration();
  clock_.advance(2.0);
  defaults().setDouble(42.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
  for (int i = 0; i < 3; ++i) click(ad->bubble(i));
  const QUrl page("https://apps.tarvek.example/app/selvik/id" +
                  ServiceSettings::value(QString(SpecialAdChoice::kProductStoreIdSetting).arg("selvik")));
  EXPECT_EQ(desktop_.opened, (QList<QUrl>{page, page, page}));
  // The screen stays, and the clock goes on.
  EXPECT_EQ(nav_->topViewController(), ad);
  EXPECT_EQ(defaults().doubleForKey(KelvoSpecialAdViewController::kSpecialAdTimeAccumulated), 42.0);
}

TEST_F(SpecialAdPresentationTest, TheTransformedPhotoSitsTiltedInItsFrame) {
  KelvoSpecialAdViewController* ad = presentDemonstration();
  ImageView* framedView = ad->photoView();
  ASSERT_NE(framedView, nullptr);
  EXPECT_FLOAT_EQ(framedView->transform().rotation, SpecialAdLayout::kPhotoTilt);
  EXPECT_EQ(framedView->center(), PointF(140, 120));
  EXPECT_TRUE(ad->transormationImage().isNull());  // handed to the picture
  // 190 points high in all, its width from the photo's proportions.
  const Image framed = KelvoSpecialAdViewController::framedPhoto(photo(QColor(10, 20, 30)), 190);
  ASSERT_FALSE(framed.isNull());
  EXPECT_NEAR(framed.size().width, 190.0f * 96 / 144 + 16, 1.0f / framed.scale());
  EXPECT_EQ(framed.size().height, 206.0f);
  const QImage pixels = framed.bitmap();
  const float s = framed.scale();
  EXPECT_EQ(pixels.pixelColor(qRound(4 * s), qRound(100 * s)), QColor(240, 233, 225));  // the frame
  EXPECT_EQ(pixels.pixelColor(qRound(60 * s), qRound(100 * s)), QColor(10, 20, 30));    // the photo
  // A photo without a size gives no picture, and no division by its height.
  EXPECT_TRUE(KelvoSpecialAdViewController::framedPhoto(Image(), 190).isNull());
  EXPECT_TRUE(KelvoSpecialAdViewController::framedPhoto(Image(QImage(0, 0, QImage::Format_ARGB32)), 190).isNull());
}

TEST_F(SpecialAdPresentationTest, IconAddressesTakeTheScreensScale) {
  struct Case {
    const char* profile;
    QString base, expected;
  };
  const Case cases[] = {
      {"phone", "https://m.example/data/icons/icon_selvik_57.png", "https://m.example/data/icons/icon_selvik_57@2x.png"},
      {"phone-1x", "https://m.example/data/icons/icon_selvik_57.png", "https://m.example/data/icons/icon_selvik_57.png"},
      {"phone", "https://m.example/v1.2/icon", "https://m.example/v1.2/icon@2x"},
  };
  for (const Case& c : cases) {
    useProfile(c.profile);
    EXPECT_EQ(KelvoSpecialAdViewController::getIconPathWithBasePath(c.base), c.expected) << c.profile;
  }
}

TEST_F(SpecialAdPresentationTest, AnInterstitialIsShownOverTheScreenAndLeavingItLeadsHome) {
  for (bool followed : {false, true}) {
    SCOPED_TRACE(followed ? "followed out of the application" : "closed");
    network_.fills[AdNetwork::Kind::Interstitial] = true;
    defaults().setBool(false, KelvoSpecialAdViewController::kSpecialAdLastAdMob);
    defaults().removeObjectForKey(KelvoSpecialAdViewController::kLastSpecialAdUpload);
    defaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
    KelvoSpecialAdViewController* ad = present(FakeMaker::specialAd({idOf("selvik")}, 300, false, true, true));
    ASSERT_TRUE(ad->isAdMob());
    EXPECT_EQ(network_.shown, followed ? 2 : 1);
    EXPECT_EQ(ad->bubble(0), nullptr);
    EXPECT_TRUE(defaults().boolForKey(KelvoSpecialAdViewController::kSpecialAdLastAdMob));
    if (followed) {
      network_.leaveThroughInterstitial();
    } else {
      network_.closeInterstitial();
    }
    EXPECT_EQ(home_->checks, 1);
    clock_.advance(1.0);
    EXPECT_EQ(nav_->topViewController(), home_.get());
    window_.reset();
    ad_.reset();
  }
}

TEST_F(SpecialAdPresentationTest, AnInterstitialThatIsNotReadyClosesAtOnce) {
  network_.fills[AdNetwork::Kind::Interstitial] = true;
  defaults().setBool(false, KelvoSpecialAdViewController::kSpecialAdLastAdMob);
  addEntries(2);
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("selvik")}, 300, false, true, true));
  KelvoSpecialAdViewController* ad = prepare();
  ASSERT_TRUE(ad->isAvailable());
  ASSERT_TRUE(ad->interstitial()->present());  // already used up elsewhere
  network_.closeInterstitial();
  home_ = std::make_shared<Home>();
  nav_ = showStack(home_);
  nav_->pushViewController(ad_, false);
  EXPECT_EQ(home_->checks, 1);
  EXPECT_EQ(defaults().doubleForKey(KelvoSpecialAdViewController::kSpecialAdTimeAccumulated), 0.0);
  clock_.advance(1.0);
  EXPECT_EQ(nav_->topViewController(), home_.get());
}

}  // namespace
