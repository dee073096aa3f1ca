// The filters strip: its layout per device, the order and locks from the installed
// test, touches, ribbons, the hint bubble, the drag arithmetic, and the open strip as it
// is drawn over a photo on each device.
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/screens/KelvoFiltersMessage.h"
#include "core/screens/KelvoFiltersView.h"
#include "platform/ImageLoader.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/DrawnLayout.h"
#include "platform/ui/ScreenTestSupport.h"
#include "support/RecordingUrlOpener.h"

namespace {

class Receiver : public KelvoFiltersViewDelegate {
 public:
  void didSelectFilterWithId(int filterId) override { chosen.append(filterId); }
  QList<int> chosen;
};

class KelvoFiltersViewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UrlOpener::setShared(&opener_);
  }
  void TearDown() override {
    KelvoFiltersView::setBadgeSourceMaker({});
    UrlOpener::setShared(nullptr);
    ResourceLoader::setRoot(QString());
    ScreenTest::TearDown();
  }
  // A resources folder whose filter list holds `entries` (plist dict bodies).
  void useFilterList(const QStringList& entries) {
    ASSERT_TRUE(resources_.isValid());
    QFile f(resources_.filePath("KelvoFilters.plist"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>");
    for (const QString& e : entries) f.write(("<dict>" + e + "</dict>").toUtf8());
    f.write("</array></plist>");
    f.close();
    ResourceLoader::setRoot(resources_.path());
  }
  static QString entry(int id, bool enabled, const char* appUrl = nullptr) {
    QString s = QStringLiteral("<key>id</key><integer>%1</integer><key>enabled</key><%2/>"
                               "<key>name</key><string>F%1</string><key>image</key><string>f.png</string>")
                    .arg(id)
                    .arg(enabled ? "true" : "false");
    if (appUrl)
      s += QStringLiteral("<key>appUrl</key><string>%1</string><key>appName</key><string>Sib</string>"
                          "<key>appStoreUrl</key><string>https://store.example/%1</string>")
               .arg(QLatin1String(appUrl));
    return s;
  }
  static QList<int> ids(const KelvoFiltersView& strip) {
    QList<int> out;
    for (KelvoFiltersIcon* icon : strip.iconsArray()) out.append(icon->filterId());
    return out;
  }
  static void press(QWidget* w, QPointF at, QEvent::Type type) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

  RecordingUrlOpener opener_{{QStringLiteral("tarvek")}};
  QTemporaryDir resources_;
};

TEST_F(KelvoFiltersViewTest, LayoutPerDevice) {
  struct Case {
    int count;
    float width;
    bool tablet;
    QList<QPair<float, float>> origins;  // first icons' origins
    float height;
  };
  const Case cases[] = {
      {5, 320, false, {{9, 24}, {113, 24}, {217, 24}, {9, 149}, {113, 149}}, 270},
      {2, 320, false, {{61, 24}, {165, 24}}, 140},
      {3, 320, false, {{9, 24}, {113, 24}, {217, 24}}, 140},
      {15, 768, true, {{25, 14}, {129, 14}}, 395},
      {8, 768, true, {{25, 14}}, 270},
      {0, 320, false, {}, 140},
  };
  for (const Case& c : cases) {
    const KelvoFiltersView::Layout layout = KelvoFiltersView::layoutFor(c.count, c.width, c.tablet);
    ASSERT_EQ(layout.frames.size(), c.count);
    EXPECT_EQ(layout.height, c.height) << c.count;
    for (int i = 0; i < c.origins.size(); ++i) {
      EXPECT_EQ(layout.frames[i].x(), c.origins[i].first) << c.count << " #" << i;
      EXPECT_EQ(layout.frames[i].y(), c.origins[i].second) << c.count << " #" << i;
    }
    if (c.count == 8) {
      EXPECT_EQ(layout.frames[7].origin, PointF(25, 139));  // the last row is left-aligned
    }
  }
}

// Seven filters on a 320 x 480 phone make a strip too tall to stand under the top
// bar: the rows move up into the margin above them, never past the one below them.
TEST_F(KelvoFiltersViewTest, AStripTooTallGivesUpItsTopMargin) {
  useProfile("phone");
  QStringList seven;
  for (int id = 0; id < 7; ++id) seven.append(entry(id, true));
  useFilterList(seven);
  struct Case {
    float room;
    float height;
    float firstRowTop;
  };
  const Case cases[] = {
      {500, 395, 24},  // room enough: as laid out
      {382, 382, 11},  // the 13 points the phone lacks
      {300, 382, 11},  // not below the bottom margin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    KelvoFiltersView strip;
    ASSERT_EQ(strip.frame().height(), 395);
    strip.fitInHeight(c.room);
    EXPECT_EQ(strip.frame().height(), c.height);
    EXPECT_EQ(strip.background()->frame().height(), c.height);
    EXPECT_EQ(strip.iconsArray().front()->frame().y(), c.firstRowTop);
    EXPECT_EQ(strip.frame().height() - strip.iconsArray().back()->frame().maxY(), 11);
  }
}

TEST_F(KelvoFiltersViewTest, BundleListLocksSiblingFiltersAndPutsThemLast) {
  useProfile("phone");
  KelvoFiltersView strip;
  EXPECT_EQ(ids(strip), (QList<int>{0, 1, 2, 5, 6, 9, 13}));
  EXPECT_EQ(strip.frame().height(), 2 * 125.0f + 145.0f) << "three rows fit on the phone";
  for (KelvoFiltersIcon* icon : strip.iconsArray()) {
    EXPECT_EQ(icon->isLocked(), QList<int>({2, 5, 6, 9, 13}).contains(icon->filterId())) << icon->filterId();
    EXPECT_EQ(icon->selected(), icon->filterId() == 0);
    // Every picture the list names exists.
    const QString picture = icon->isLocked() ? "icon_" + icon->infos().value("appName").toString().toLower() + ".png"
                                             : icon->infos().value("image").toString();
    EXPECT_FALSE(ResourceLoader::imageNamed(picture).isNull()) << picture.toStdString();
  }

  opener_.installed.insert("selvik");
  KelvoFiltersView withSelvik;
  // An installed product's filter moves up, right after the main effect.
  EXPECT_EQ(ids(withSelvik).mid(0, 4), (QList<int>{0, 2, 1, 5}));
}

// The news that a sibling is installed comes when the application returns from the
// background, or when the desktop's answer comes after the strip was built.
TEST_F(KelvoFiltersViewTest, InstallingTheSiblingUnlocksInPlace) {
  useFilterList({entry(0, true), entry(4, true, "sib"), entry(1, true)});
  struct Case {
    const char* how;
    std::function<void(KelvoFiltersIcon*)> tell;
  };
  const Case cases[] = {
      {"back from the background", [](KelvoFiltersIcon* icon) { icon->returnFromBackground(); }},
      {"the desktop answers late", [this](KelvoFiltersIcon*) { emit opener_.answersChanged(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    opener_.installed.remove("sib");
    KelvoFiltersView strip;
    // Only id 0 and installed products' filters go first; the rest keep the list's order.
    ASSERT_EQ(ids(strip), (QList<int>{0, 4, 1}));
    KelvoFiltersIcon* locked = strip.iconsArray()[1];
    ASSERT_TRUE(locked->isLocked());
    opener_.installed.insert("sib");
    c.tell(locked);
    EXPECT_FALSE(locked->isLocked());
    EXPECT_EQ(ids(strip), (QList<int>{0, 4, 1}));
  }
}

TEST_F(KelvoFiltersViewTest, TouchesSelectAvailableFiltersOnly) {
  useProfile("phone");
  useFilterList({entry(0, true), entry(1, true), entry(2, false), entry(3, true, "sib")});
  KelvoFiltersView strip;
  Receiver receiver;
  strip.setDelegate(&receiver);
  const auto icon = [&](int id) {
    for (KelvoFiltersIcon* i : strip.iconsArray())
      if (i->filterId() == id) return i;
    return static_cast<KelvoFiltersIcon*>(nullptr);
  };

  // A touch that starts on an icon and ends outside it still counts.
  const QPointF on1(icon(1)->frame().x() + 20, 60);
  press(&strip, on1, QEvent::MouseButtonPress);
  EXPECT_TRUE(icon(1)->touched());
  press(&strip, QPointF(300, 130), QEvent::MouseButtonRelease);
  EXPECT_EQ(receiver.chosen, QList<int>{1});
  EXPECT_TRUE(icon(1)->selected());
  EXPECT_FALSE(icon(0)->selected());
  EXPECT_FALSE(icon(1)->touched());

  // A disabled filter neither highlights nor selects.
  const QPointF on2(icon(2)->frame().midX(), icon(2)->frame().midY());
  press(&strip, on2, QEvent::MouseButtonPress);
  EXPECT_FALSE(icon(2)->touched());
  press(&strip, on2, QEvent::MouseButtonRelease);
  EXPECT_EQ(receiver.chosen, QList<int>{1});

  // A locked filter offers the store instead of selecting.
  window_ = std::make_unique<AppWindow>();
  window_->makeKeyAndVisible();
  const QPointF on3(icon(3)->frame().midX(), icon(3)->frame().midY());
  press(&strip, on3, QEvent::MouseButtonPress);
  press(&strip, on3, QEvent::MouseButtonRelease);
  EXPECT_EQ(receiver.chosen, QList<int>{1});
  EXPECT_FALSE(icon(3)->selected());
  EXPECT_EQ(window_->findChildren<AlertView*>().size(), 1);
  icon(3)->alertView(nullptr, 0);
  EXPECT_TRUE(opener_.opened.isEmpty());
  icon(3)->alertView(nullptr, 1);
  EXPECT_EQ(opener_.opened, QList<QUrl>{QUrl("https://store.example/sib")});
}

TEST_F(KelvoFiltersViewTest, RibbonsFollowTheProductList) {
  class Badges : public KelvoFiltersView::BadgeSource {
   public:
    bool isLoaded() const override { return true; }
    Badge badgeForUrlScheme(const QString& s) const override { return s == "sib" ? Badge::Free : Badge::None; }
    Image freeBadge() const override { return Image(QImage(35, 35, QImage::Format_ARGB32_Premultiplied)); }
    Image newBadge() const override { return Image(); }
  };
  KelvoFiltersView::setBadgeSourceMaker([] { return std::make_unique<Badges>(); });
  useFilterList({entry(0, true), entry(3, true, "sib"), entry(4, true, "other")});
  KelvoFiltersView strip;
  EXPECT_FALSE(strip.iconsArray()[1]->freeBadge().isNull());
  EXPECT_TRUE(strip.iconsArray()[2]->freeBadge().isNull());
  EXPECT_TRUE(strip.iconsArray()[2]->newBadge().isNull());
}

TEST_F(KelvoFiltersViewTest, ActivityMarksOneIconUntilStopped) {
  useFilterList({entry(0, true), entry(1, true)});
  KelvoFiltersView strip;
  strip.startActivityOnFilter(1);
  EXPECT_TRUE(strip.iconsArray()[1]->activity());
  EXPECT_NE(strip.iconsArray()[1]->activityIndicator(), nullptr);
  EXPECT_FALSE(strip.iconsArray()[0]->activity());
  strip.stopActivity();
  EXPECT_FALSE(strip.iconsArray()[1]->activity());
  EXPECT_EQ(strip.iconsArray()[1]->activityIndicator(), nullptr);
}

TEST_F(KelvoFiltersViewTest, MissingListLeavesAnEmptyStripOfFullHeight) {
  ASSERT_TRUE(resources_.isValid());
  ResourceLoader::setRoot(resources_.path());
  KelvoFiltersView strip;
  EXPECT_TRUE(strip.iconsArray().isEmpty());
  EXPECT_EQ(strip.frame().height(), KelvoFiltersView::kHeight);
}

TEST_F(KelvoFiltersViewTest, DragSettlesOnlyAfterThirtyPoints) {
  const float open = 200, closed = 340;
  EXPECT_EQ(KelvoFiltersView::dragPosition(false, open, closed, -50), 290);
  EXPECT_EQ(KelvoFiltersView::dragPosition(false, open, closed, 80), closed);
  EXPECT_EQ(KelvoFiltersView::dragPosition(true, open, closed, -80), open);
  EXPECT_FALSE(KelvoFiltersView::dragEndsOpen(false, open, closed, 311));
  EXPECT_TRUE(KelvoFiltersView::dragEndsOpen(false, open, closed, 309));
  EXPECT_TRUE(KelvoFiltersView::dragEndsOpen(true, open, closed, 229));
  EXPECT_FALSE(KelvoFiltersView::dragEndsOpen(true, open, closed, 231));
}

TEST_F(KelvoFiltersViewTest, HintBubbleFadesIn) {
  KelvoFiltersMessage bubble(RectF(48, -65, 224, 60), "Try the filters!");
  EXPECT_EQ(bubble.alpha(), 0.0f);
  bubble.show();
  clock_.advance(KelvoFiltersMessage::kFadeDuration + 0.1);
  EXPECT_EQ(bubble.presentedAlpha(), 1.0f);
  // The tail points down from the bottom centre.
  const QPainterPath path = KelvoFiltersMessage::bubblePath(SizeF(224, 60));
  EXPECT_TRUE(path.contains(QPointF(112, 57)));
  EXPECT_FALSE(path.contains(QPointF(20, 57)));
}

// The bubble keeps its place on the bar as the bar moves, and lets it go when the bar
// is destroyed with its views (the bubble watches the bar's events until then).
TEST_F(KelvoFiltersViewTest, HintBubbleFollowsItsBarUntilTheBarIsGone) {
  View root(RectF(0, 0, 320, 480), nullptr);
  auto* bar = new View(RectF(0, 436, 320, 44), &root);
  root.addSubview(bar);
  new View(RectF(10, 5, 30, 30), bar);
  auto* bubble = new KelvoFiltersMessage(RectF(48, -65, 224, 60), "Try the filters!", &root);
  root.addSubview(bubble);
  bubble->followTopOf(bar);
  root.QWidget::show();
  EXPECT_EQ(bubble->frame().origin, PointF(48, 436 - 65));
  bar->setFrame(RectF(0, 400, 320, 44));
  EXPECT_EQ(bubble->frame().origin, PointF(48, 400 - 65));
  delete bar;
  EXPECT_EQ(bubble->frame().origin, PointF(48, 400 - 65));
}

// A name wider than the icon stays on one line, whole: "Old & Round" shows all its
// words, not "Old &" with the rest cut off below the icon's edge.
TEST_F(KelvoFiltersViewTest, ALongNameShowsWholeOnOneLine) {
  // Columns of the label's band where its colour shows.
  auto labelSpan = [](const char* name) {
    // Without a picture, only the label has its colour.
    KelvoFiltersIcon icon(QVariantMap{{"id", 2}, {"enabled", true}, {"name", name}, {"image", "no-such-picture.png"}});
    const QImage shot = AppWindow::renderImage(&icon, 2.0f).convertToFormat(QImage::Format_ARGB32);
    int left = shot.width(), right = -1;
    for (int y = int((KelvoFiltersIcon::kHeight - 23) * 2); y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.alpha() > 200 && qAbs(c.red() - 191) < 12 && qAbs(c.green() - 180) < 12 && qAbs(c.blue() - 172) < 12) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    return right - left;
  };
  const int cut = labelSpan("Old &");
  const int whole = labelSpan("Old & Round");
  ASSERT_GT(cut, 0) << "no label drawn";
  EXPECT_GT(whole, cut * 3 / 2) << "the second word is missing";
  EXPECT_LE(whole, int(KelvoFiltersIcon::kWidth * 2)) << "wider than the icon";
}

// Draws the open strip over a photo on each device: every icon inside the strip,
// apart from the others and drawn, the chosen one framed in light grey and the
// others not, the running filter's indicator on its icon, the hint bubble inside
// the screen above the strip. With TARVEK_RENDER_DIR naming a folder, each picture
// is also saved there.
TEST_F(KelvoFiltersViewTest, DrawsTheOpenStripWholeOnEachDevice) {
  using namespace DrawnLayout;
  const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
  for (const char* profile : {"phone", "phone-tall", "tablet-1x"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    const SizeF screen = DeviceProfile::current().screenBounds;
    const float scale = DeviceProfile::current().scale;
    View root(RectF(0, 0, screen.width, screen.height), nullptr);
    root.setBackgroundColor(Qt::black);
    auto* photo = new ImageView(&root);
    photo->setImage(Image(QImage(ResourceLoader::root() + "/sample/astronaut.png")));
    photo->setContentMode(ContentMode::ScaleAspectFill);
    photo->setFrame(root.bounds());
    root.addSubview(photo);
    auto* strip = new KelvoFiltersView(&root);
    strip->setFrame(RectF(0, screen.height - strip->frame().height(), screen.width, strip->frame().height()));
    root.addSubview(strip);
    strip->setFilterSelectedWithId(1);
    strip->setFilterTouchedWithId(3);
    strip->startActivityOnFilter(4);
    auto* bubble = new KelvoFiltersMessage(RectF(screen.width / 2 - 112, strip->frame().y() - 65, 224, 60),
                                           "Pick a filter to try another look!", &root);
    root.addSubview(bubble);
    bubble->show();
    clock_.advance(1.2);
    const QImage shown = AppWindow::renderImage(&root, scale);
    if (!dir.isEmpty()) EXPECT_TRUE(shown.save(dir + "/filters-" + QString::fromLatin1(profile) + ".png"));

    const std::vector<QWidget*> icons(strip->iconsArray().begin(), strip->iconsArray().end());
    ASSERT_GE(icons.size(), 5u);
    expectInsideWindow({strip, bubble});
    expectInsideWindow(icons);
    expectApart(icons);
    expectApart({bubble, strip});
    for (QWidget* icon : icons) {
      EXPECT_TRUE(placeOf(strip).contains(placeOf(icon))) << "an icon leaves the strip";
      EXPECT_GE(coloursOver(shown, scale, placeOf(icon)), 3) << "blank icon";
    }
    EXPECT_GE(coloursOver(shown, scale, placeOf(bubble)), 3) << "the bubble draws no text";

    const auto leftEdge = [](const QWidget* icon) {
      const QRect at = placeOf(icon);
      return QRect(at.left(), at.center().y() - 4, 2, 8);
    };
    for (KelvoFiltersIcon* icon : strip->iconsArray()) {
      const double framed = shareLighterThan(shown, scale, leftEdge(icon), 150);
      if (icon->filterId() == 1)
        EXPECT_GT(framed, 0.5) << "the chosen filter is not framed";
      else
        EXPECT_LT(framed, 0.1) << "filter " << icon->filterId() << " is framed as chosen";
      if (icon->filterId() == 4) {
        ASSERT_NE(icon->activityIndicator(), nullptr);
        expectInsideWindow({icon->activityIndicator()});
        EXPECT_TRUE(placeOf(icon).contains(placeOf(icon->activityIndicator()))) << "the indicator leaves its icon";
      }
    }
  }
}

}  // namespace
