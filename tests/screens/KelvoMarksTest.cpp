// The markers screen: starting positions per device, the pair and axis rules while
// dragging, the help banner per marker set, the bars and banner during a drag, and
// validation (points in photo pixels, the no-face re-crop, the pushed result screen).
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/screens/KelvoMarksViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "MarkersTestClock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// Fills a gradient with red rising left to right, green rising top to bottom and blue fixed at
// 120, so a crop differs in content from the whole; for w = 320 the red runs from 0 at x = 0 to
// 319 * 255 / 320 = 254 at x = 319.
QImage plainPhoto(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, 120));
  return image;
}

// Each test starts from an empty session with a null face rectangle, a private folder inside its
// own temporary directory, and a result-screen maker that records every request instead of
// building the real screen.
class MarksTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // clock_ drives every timed animation on the screen, so the fades and slides below move only
    // when a test calls clock_.advance.
    Scheduler::setCurrent(&clock_);
    ASSERT_TRUE(temp_.isValid());
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    ChoicesManager::sharedManager().reset();
    // The face rectangle is cleared after the reset, so tests that set none really see a null
    // rectangle and take the no-face placement rules.
    ChoicesManager::sharedManager().setFaceRect(RectF::null());
    // Returns a plain recording screen, so a validation that gets this far pushes a third
    // controller and leaves one entry in requests_.
    KelvoMarksViewController::setResultScreenMaker([this](const KelvoMarksViewController::ResultScreenRequest& r) {
      requests_.push_back(r);
      return screen("result");
    });
  }
  void TearDown() override {
    // The maker is dropped before the session is cleared, so no stray validation can record into a
    // fixture that is going away.
    KelvoMarksViewController::setResultScreenMaker(nullptr);
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setFaceRect(RectF::null());
    PrivateTempFolder::setPathForTesting(QString());
    ScreenTest::TearDown();
  }
  // The session as the photo flow leaves it; the screen is shown in a stack.
  void setPhoto(const char* profile, int w, int h) {
    // The profile picks the device (screen size and scale) before the working photo is stored,
    // since the markers screen reads both when it lays out.
    useProfile(profile);
    ChoicesManager::sharedManager().setOriginalImage(Image(plainPhoto(w, h)));
  }
  // The marker types are set before the push so the screen builds its pointers for that set when
  // it appears; home_ lies under it, giving a two-controller stack that validation grows to three
  // and back shrinks to one.
  KelvoMarksViewController* show(const QStringList& types) {
    auto marks = std::make_shared<KelvoMarksViewController>(ViewController::interfaceName("MarksViewController"));
    marks->setMarkersType(types);
    home_ = screen("home");
    nav_ = showStack(home_);
    nav_->pushViewController(marks, false);
    return marks.get();
  }
  static void expectNear(PointF a, PointF b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
  }
  // The lower edge of a view's frame, in its parent's points.
  static float bottom(View* v) { return v->frame().maxY(); }

  QTemporaryDir temp_;
  MarkersTestClock clock_;
  std::vector<KelvoMarksViewController::ResultScreenRequest> requests_;
  std::shared_ptr<RecordingScreen> home_;
  NavigationController* nav_ = nullptr;
};

// The main set, which yields four pointers (both eyes, mouth, chin) and the loupes that go with
// them.
const QStringList kMain = {"eyes", "mouth", "chin"};

struct PlacementCase {
  const char* profile;
  QSize photo;
  RectF face;
  PointF eyeL, eyeR, mouth;  // as the detection leaves them: fractions of the face, or zero
  // Points per photo pixel: pointer centres are photo pixels times this, and the session gets
  // centres divided by it.
  float scale;
  PointF wantEyeL, wantEyeR, wantMouth;  // centres, points
};

TEST_F(MarksTest, StartingPositionsPerDevice) {
  // With a detection, a centre is (face origin + fraction * face size) * scale: on the phone the
  // left eye is (100 + 0.3 * 300, 150 + 0.35 * 300) = (190, 255) pixels, or (95, 127.5) points at
  // scale 0.5. Without one, the eyes sit at a third and two thirds of the face width and a third
  // of its height, e.g. (100 + 100) * 0.5 = 100.
  const PlacementCase cases[] = {
      // Detected points on the phone of scale 2: eyes at a third of R's height.
      {"phone", {640, 960}, RectF(100, 150, 300, 300), {0.3f, 0.35f}, {0.7f, 0.35f}, {0.5f, 0.8f}, 0.5f,
       {95, 127.5f}, {155, 127.5f}, {125, 195}},
      // Nothing detected: a third and two thirds across, the mouth at five sixths down.
      {"phone", {640, 960}, RectF(100, 150, 300, 300), {}, {}, {}, 0.5f, {100, 125}, {150, 125}, {125, 200}},
      {"phone-1x", {320, 480}, RectF(40, 60, 240, 240), {}, {}, {}, 1.0f, {120, 140}, {200, 140}, {160, 260}},
      {"phone-tall", {640, 960}, RectF(100, 150, 300, 300), {}, {}, {}, 0.5f, {100, 125}, {150, 125}, {125, 200}},
      {"tablet", {768, 1024}, RectF(200, 250, 360, 360), {}, {}, {}, 1.0f, {320, 370}, {440, 370}, {380, 550}},
      {"tablet-1x", {768, 1024}, RectF(200, 250, 360, 360), {0.25f, 0.4f}, {0.75f, 0.4f}, {0.5f, 0.75f}, 1.0f,
       {290, 394}, {470, 394}, {380, 520}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.profile);
    setPhoto(c.profile, c.photo.width(), c.photo.height());
    ChoicesManager& choices = ChoicesManager::sharedManager();
    choices.setFaceRect(c.face);
    choices.setEyeLPos(c.eyeL);
    choices.setEyeRPos(c.eyeR);
    choices.setMouthPos(c.mouth);
    KelvoMarksViewController* marks = show(kMain);
    // The scale follows the profile and photo: 0.5 for a 640-pixel photo on the phone, 1 for the
    // 320-pixel photo on phone-1x and for the 768-pixel photo on the tablets.
    EXPECT_FLOAT_EQ(marks->imageScale(), c.scale);
    // The pointers' layer matches the preview exactly, so pointer centres are preview points and
    // convert to photo pixels by the scale alone.
    EXPECT_EQ(marks->pointersContainer()->frame(), marks->preview()->frame());
    expectNear(marks->pointerEyeL()->center(), c.wantEyeL);
    expectNear(marks->pointerEyeR()->center(), c.wantEyeR);
    expectNear(marks->pointerMouth()->center(), c.wantMouth);
    // The eyes go back to the session in photo pixels at once.
    expectNear(choices.eyeLPos(), c.wantEyeL * (1.0f / c.scale));
    expectNear(choices.eyeRPos(), c.wantEyeR * (1.0f / c.scale));
    // The chin continues the line from the eyes' midpoint through the mouth.
    const PointF E = (c.wantEyeL + c.wantEyeR) * 0.5f;
    // For the detected phone case, E = (125, 127.5), the mouth is (125, 195), and the chin lands
    // at 195 + 67.5 * 0.65 = 238.875.
    expectNear(marks->pointerChin()->center(), c.wantMouth + (c.wantMouth - E) * 0.65f);
    // The main set builds no ear pointer and no ear loupe, but it does build the chin loupe.
    EXPECT_EQ(marks->pointerEarL(), nullptr);
    EXPECT_EQ(marks->loupeEar(), nullptr);
    EXPECT_NE(marks->loupeChin(), nullptr);
  }
}

// With no face rectangle the eye values are taken as photo pixels (scale 1 here, so also points).
// For eyes at 100 and 200 on y = 200, the mouth is expected on their midpoint x, 115 points below,
// and the chin a further 0.6 of that drop.
TEST_F(MarksTest, MouthAndChinFollowTheEyesWithoutAFace) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setEyeLPos(PointF(100, 200));
  ChoicesManager::sharedManager().setEyeRPos(PointF(200, 200));
  KelvoMarksViewController* marks = show({"chin", "mouth"});
  expectNear(marks->pointerMouth()->center(), PointF(150, 315));
  expectNear(marks->pointerChin()->center(), PointF(150, 315 + 0.6f * 115));
  EXPECT_EQ(marks->helpView()->message()->text(), LocalizedTexts::text("markers message chin mouth"));
}

// Unclamped, the chin would fall off the 480-point screen: the eyes sit at 100 + 0.2 * 300 = 160
// and the mouth at 100 + 0.95 * 300 = 385, so the chin would be at 385 + 225 * 0.65 ≈ 531. Instead
// its bottom stops at 430, and the mouth is pushed up to sit directly on top of it.
TEST_F(MarksTest, ChinStaysAboveTheBarAndPushesTheMouthUp) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setFaceRect(RectF(60, 100, 200, 300));
  choices.setEyeLPos(PointF(0.3f, 0.2f));
  choices.setEyeRPos(PointF(0.7f, 0.2f));
  choices.setMouthPos(PointF(0.5f, 0.95f));
  KelvoMarksViewController* marks = show(kMain);
  EXPECT_FLOAT_EQ(bottom(marks->pointerChin()), 430.0f);
  EXPECT_FLOAT_EQ(bottom(marks->pointerMouth()), marks->pointerChin()->frame().y());
}

// The eyes are 60 points apart. Each ear sits 30 points outside its eye (100 and 220) and 21
// points below the eye line, and each eyebrow sits 12 points above its eye.
TEST_F(MarksTest, EarsAndEyebrowsAroundLevelEyes) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setEyeLPos(PointF(130, 200));
  ChoicesManager::sharedManager().setEyeRPos(PointF(190, 200));
  KelvoMarksViewController* marks = show({"ears", "eyebrows"});
  expectNear(marks->pointerEarL()->center(), PointF(100, 221));
  expectNear(marks->pointerEarR()->center(), PointF(220, 221));
  expectNear(marks->pointerEyebrowL()->center(), PointF(130, 188));
  expectNear(marks->pointerEyebrowR()->center(), PointF(190, 188));
  // Only the two requested pairs exist, four pointers in all, and no eye, mouth or chin pointer is
  // built.
  EXPECT_EQ(marks->pointersContainer()->findChildren<Pointer*>().size(), 4);
  EXPECT_FALSE(marks->pointerEarL()->isInverted());
  // The right-hand member of each pair is drawn mirrored.
  EXPECT_TRUE(marks->pointerEarR()->isInverted());
  EXPECT_TRUE(marks->pointerEyebrowR()->isInverted());
  EXPECT_EQ(marks->pointerEyeL(), nullptr);
  EXPECT_EQ(marks->pointerMouth(), nullptr);
  // This combined set shows no back button, as the help-banner cases also expect.
  EXPECT_EQ(marks->backButton()->parentWidget(), nullptr);
  const Image eyebrows = ResourceLoader::imageNamed("adjust-help-eyebrows.png");
  const Image ears = ResourceLoader::imageNamed("adjust-help-ears.png");
  // A missing ears resource would leave the comparison below without meaning, so it is checked
  // first.
  ASSERT_FALSE(ears.isNull());
  // The check compares cache keys, so the banner must show the very bitmap the resource loader
  // returns, not just an image that looks the same.
  EXPECT_EQ(marks->helpView()->leftImageView()->image().bitmap().cacheKey(), eyebrows.bitmap().cacheKey());
  EXPECT_EQ(marks->helpView()->rightImageView()->image().bitmap().cacheKey(), ears.bitmap().cacheKey());
  // The ear and eyebrow loupes sit in the pointers' layer, below the bars.
  EXPECT_EQ(marks->loupeEar()->parentWidget(), marks->pointersContainer());
}

struct HelpCase {
  QStringList types;
  const char* key;
  // When this is null, the banner must have no right-hand image view at all.
  const char* right;  // null: no pictures
  bool backButton;
};

TEST_F(MarksTest, HelpBannerPerMarkerSet) {
  // A single set gets its own text and picture. Ears plus eyebrows share one text and the ears
  // picture, and show no back button. The main set, and any three-set mix, fall back to the
  // generic text with no pictures.
  const HelpCase cases[] = {
      {kMain, "markers message", nullptr, true},
      {{"eyes"}, "markers message eyes", "adjust-help-eyes.png", true},
      {{"ears"}, "markers message ears", "adjust-help-ears.png", true},
      {{"eyebrows"}, "markers message eyebrows", "adjust-help-eyebrows.png", true},
      {{"mouth", "chin"}, "markers message chin mouth", "adjust-help-chin-mouth.png", true},
      {{"nose"}, "markers message nose", "adjust-help-nose.png", true},
      {{"eyebrows", "ears"}, "markers message ears and eyebrows", "adjust-help-ears.png", false},
      {{"ears", "eyebrows", "nose"}, "markers message", nullptr, true},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.key);
    setPhoto("phone", 640, 960);
    ChoicesManager::sharedManager().setFaceRect(RectF(100, 150, 300, 300));
    ChoicesManager::sharedManager().setEyeLPos(PointF(200, 250));
    ChoicesManager::sharedManager().setEyeRPos(PointF(300, 250));
    KelvoMarksViewController* marks = show(c.types);
    // This keeps a missing translation from passing as two equal empty strings.
    EXPECT_FALSE(LocalizedTexts::text(c.key).isEmpty());
    EXPECT_EQ(marks->helpView()->message()->text(), LocalizedTexts::text(c.key));
    if (c.right) {
      ASSERT_NE(marks->helpView()->rightImageView(), nullptr);
      EXPECT_EQ(marks->helpView()->rightImageView()->image().bitmap().cacheKey(),
                ResourceLoader::imageNamed(c.right).bitmap().cacheKey());
    } else {
      EXPECT_EQ(marks->helpView()->rightImageView(), nullptr);
    }
    EXPECT_EQ(marks->backButton()->parentWidget() != nullptr, c.backButton);
    // Half a second of virtual time is enough for the banner's presented frame to settle on its
    // initial frame.
    clock_.advance(0.5);
    EXPECT_EQ(marks->helpView()->presentedFrame(), marks->helpView()->initFrame());
  }
}

TEST_F(MarksTest, DraggingOneEarCarriesTheOtherAlongTheEyeAxis) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setEyeLPos(PointF(130, 200));
  ChoicesManager::sharedManager().setEyeRPos(PointF(190, 200));
  KelvoMarksViewController* marks = show({"ears", "eyebrows"});
  // The dragged right ear ends 120 points right of and 20 points below its twin. That gap is
  // sqrt(14400 + 400) ≈ 121.66, so the left ear is laid along the level eye axis at x ≈ 38.34 and
  // y = 141.
  marks->pointerEarL()->setCenter(PointF(40, 121));
  marks->pointerEarR()->setCenter(PointF(160, 141));
  marks->pointerMoved(marks->pointerEarR());
  expectNear(marks->pointerEarL()->center(), PointF(160 - std::sqrt(120.0f * 120 + 20 * 20), 141));
  expectNear(marks->pointerEarR()->center(), PointF(160, 141));
  // The eyebrows are another pair: untouched.
  expectNear(marks->pointerEyebrowL()->center(), PointF(130, 188));
}

// The axis from left eye to right eye has direction (0.8, 0.6) and an angle of atan2(60, 80) ≈
// 0.6435 radians.
TEST_F(MarksTest, DraggedEyebrowCarriesItsTwinParallelToATiltedEyeAxis) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setEyeLPos(PointF(100, 180));
  ChoicesManager::sharedManager().setEyeRPos(PointF(180, 240));  // 3:4 slope, distance 100
  KelvoMarksViewController* marks = show({"eyebrows"});
  Pointer* left = marks->pointerEyebrowL();
  Pointer* right = marks->pointerEyebrowR();
  const PointF rightBefore = right->center();
  // A real drag of the left eyebrow, by touches.
  left->touchesBegan(left->center());
  left->touchesMoved(PointF(70.0f, 150.0f));
  left->touchesEnded();
  const PointF l = left->center(), r = right->center();
  // The twin keeps the distance it had from the dragged one, now along the eye axis.
  const float gap = std::hypot(rightBefore.x - l.x, rightBefore.y - l.y);
  expectNear(r - l, PointF(0.8f * gap, 0.6f * gap), 1e-2f);
  // The twin's rotation follows the eye axis.
  EXPECT_NEAR(right->transform().rotation, std::atan2(60.0f, 80.0f), 1e-5f);
}

// With both eyes on one spot the axis has zero length and no direction, so the starting layout
// must stay finite and a dragged ear must leave its twin exactly where it was.
TEST_F(MarksTest, CoincidingEyesLeaveTheTwinInPlace) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setEyeLPos(PointF(150, 200));
  ChoicesManager::sharedManager().setEyeRPos(PointF(150, 200));
  KelvoMarksViewController* marks = show({"ears"});
  const PointF before = marks->pointerEarL()->center();
  EXPECT_TRUE(std::isfinite(before.x) && std::isfinite(before.y));
  marks->pointerEarR()->setCenter(PointF(200, 220));
  marks->pointerMoved(marks->pointerEarR());
  EXPECT_EQ(marks->pointerEarL()->center(), before);
}

// The face rectangle gives level default eyes 80 points apart, at a third and two thirds of 240.
// Moving the right eye 40 points down tilts the axis to atan2(40, 80) ≈ 0.4636, and the mouth,
// chin and both of their loupes take that angle while the touch is still held.
TEST_F(MarksTest, MovingAnEyeTurnsMouthAndChinWithTheAxis) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setFaceRect(RectF(40, 60, 240, 240));
  KelvoMarksViewController* marks = show(kMain);
  EXPECT_FLOAT_EQ(marks->pointerMouth()->transform().rotation, 0.0f);
  Pointer* eyeR = marks->pointerEyeR();
  eyeR->touchesBegan(eyeR->center());
  eyeR->touchesMoved(PointF(eyeR->center().x, eyeR->center().y + 40.0f));
  const PointF d = eyeR->frame().origin - marks->pointerEyeL()->frame().origin;
  const float a = std::atan2(d.y, d.x);
  EXPECT_GT(a, 0.3f);
  EXPECT_FLOAT_EQ(marks->pointerMouth()->transform().rotation, a);
  EXPECT_FLOAT_EQ(marks->pointerChin()->transform().rotation, a);
  EXPECT_FLOAT_EQ(marks->loupeMouth()->currentAngle(), a);
  EXPECT_FLOAT_EQ(marks->loupeChin()->currentAngle(), a);
  eyeR->touchesEnded();
}

// On the short phone screen a drag fades the bottom bar and back button to zero within 0.6 s and
// hides the banner. Releasing brings both back to full opacity within 0.3 s.
TEST_F(MarksTest, ADragOnAShortScreenClearsTheBarsAndTheBanner) {
  setPhoto("phone", 640, 960);
  ChoicesManager::sharedManager().setFaceRect(RectF(100, 150, 300, 300));
  KelvoMarksViewController* marks = show(kMain);
  clock_.advance(0.5);
  Pointer* mouth = marks->pointerMouth();
  mouth->touchesBegan(mouth->center());
  // The mouth loupe lies above the bars and the banner, in the root view.
  EXPECT_EQ(marks->loupeMouth()->parentWidget(), marks->view());
  clock_.advance(0.6);
  EXPECT_FLOAT_EQ(marks->bottomBar()->presentedAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(marks->backButton()->presentedAlpha(), 0.0f);
  EXPECT_TRUE(marks->helpView()->isHidden());
  mouth->touchesEnded();
  clock_.advance(0.3);
  EXPECT_FLOAT_EQ(marks->bottomBar()->presentedAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(marks->backButton()->presentedAlpha(), 1.0f);
}

// On the tall profile the 960-pixel photo at scale 0.5 is 480 points high, so the bar starts below
// the photo and a drag has no reason to clear it.
TEST_F(MarksTest, ADragOnALongScreenKeepsTheBarsAndTheBanner) {
  setPhoto("phone-tall", 640, 960);
  ChoicesManager::sharedManager().setFaceRect(RectF(100, 150, 300, 300));
  KelvoMarksViewController* marks = show(kMain);
  EXPECT_EQ(marks->helpView()->backgroundColor(), QColor(Qt::black));
  EXPECT_GE(marks->bottomBar()->frame().y(), 480.0f);
  clock_.advance(0.5);
  marks->pointerEyeL()->touchesBegan(marks->pointerEyeL()->center());
  clock_.advance(0.6);
  EXPECT_FLOAT_EQ(marks->bottomBar()->presentedAlpha(), 1.0f);
  EXPECT_FALSE(marks->helpView()->isHidden());
  EXPECT_TRUE(marks->loupeEye()->isShowing());
}

TEST_F(MarksTest, EarLoupeShowsTheSideBeingDragged) {
  setPhoto("phone-1x", 320, 480);
  ChoicesManager::sharedManager().setEyeLPos(PointF(130, 200));
  ChoicesManager::sharedManager().setEyeRPos(PointF(190, 210));
  KelvoMarksViewController* marks = show({"ears", "eyebrows"});
  // The shared ear loupe follows the eye axis: eyes 60 apart and 10 lower on the right give
  // atan2(10, 60) ≈ 0.165 radians.
  EXPECT_FLOAT_EQ(marks->loupeEar()->currentAngle(), std::atan2(10.0f, 60.0f));
  marks->pointerEarR()->touchesBegan(marks->pointerEarR()->center());
  EXPECT_TRUE(marks->loupeEar()->isInverted());
  marks->pointerEarR()->touchesEnded();
  marks->pointerEarL()->touchesBegan(marks->pointerEarL()->center());
  EXPECT_FALSE(marks->loupeEar()->isInverted());
  marks->pointerEarL()->touchesEnded();
  // The eyebrows have a loupe of their own, so dragging the right eyebrow inverts that loupe and
  // leaves the ear loupe's side alone.
  marks->pointerEyebrowR()->touchesBegan(marks->pointerEyebrowR()->center());
  EXPECT_TRUE(marks->loupeEyebrow()->isInverted());
  EXPECT_FALSE(marks->loupeEar()->isInverted());
}

// At scale 0.5, validation doubles every point: the left eye (90.1, 130.1) becomes (180.2, 260.2),
// the mouth becomes (240.2, 400.2), and the chin (121.1, 240.1) becomes (242.2, 480.2).
TEST_F(MarksTest, ValidationWritesPhotoPixelsAndPushesTheResult) {
  setPhoto("phone", 640, 960);
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setFaceRect(RectF(100, 150, 300, 300));
  choices.setPhotoName(QStringLiteral("photo-7"));
  choices.setEarLPos(PointF(5, 5));
  KelvoMarksViewController* marks = show(kMain);
  marks->setShouldDoFilter(true);
  marks->pointerEyeL()->setCenter(PointF(90.1f, 130.1f));
  marks->pointerMouth()->setCenter(PointF(120.1f, 200.1f));
  marks->pointerChin()->setCenter(PointF(121.1f, 240.1f));
  ScreenTest::tap(marks->validButton());
  expectNear(choices.eyeLPos(), PointF(180.2f, 260.2f));
  expectNear(choices.eyeRPos(), marks->pointerEyeR()->center() * 2.0f);
  expectNear(choices.mouthPos(), PointF(240.2f, 400.2f));
  expectNear(choices.chinPos(), PointF(242.2f, 480.2f));
  // Validation writes only the markers this screen shows, so a left ear of (5, 5) set beforehand
  // survives.
  EXPECT_EQ(choices.earLPos(), PointF(5, 5));  // not shown: untouched
  // The request carries the screen's filter flag and the session's photo name to the result-screen
  // maker.
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_TRUE(requests_[0].shouldDoFilter);
  EXPECT_EQ(requests_[0].photoName, QStringLiteral("photo-7"));
  EXPECT_EQ(nav_->viewControllers().size(), 3u);
}

TEST_F(MarksTest, WithoutAResultScreenValidationStaysAndLogs) {
  // With no maker installed, validation has nothing to push: the stack stays at two and a log line
  // reports it.
  KelvoMarksViewController::setResultScreenMaker(nullptr);
  setPhoto("phone", 640, 960);
  ChoicesManager::sharedManager().setFaceRect(RectF(100, 150, 300, 300));
  KelvoMarksViewController* marks = show(kMain);
  LogCapture log;
  marks->validPointers();
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_TRUE(log.contains("no result screen"));
}

// The working photo is 640 x 960 and the face rectangle covers all of it. The kept full copy is
// twice as large in each direction, so a working-photo pixel maps to 2 full-photo pixels.
class RecropTest : public MarksTest {
 protected:
  // A no-face session on the phone: the working photo is the centre crop of a
  // 1280 x 1920 photo, whose full copy waits in the private folder.
  void SetUp() override {
    MarksTest::SetUp();
    setPhoto("phone", 640, 960);
    ChoicesManager& choices = ChoicesManager::sharedManager();
    choices.setNoFaceDetected(true);
    choices.setFaceRect(RectF(0, 0, 640, 960));
    full_ = plainPhoto(1280, 1920);
    ASSERT_TRUE(full_.save(PrivateTempFolder::filePath("original.jpg"), "JPG"));
  }
  QImage full_;
};

TEST_F(RecropTest, CropsTheFullPhotoAroundThePlacedEyes) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  KelvoMarksViewController* marks = show(kMain);
  const qint64 before = choices.originalImage().bitmap().cacheKey();
  // In working pixels the eyes are (250, 400) and (390, 400), and in the full photo (500, 800) and
  // (780, 800), 280 apart. The mouth (160, 260) and chin (160, 300) become (640, 1040) and (640,
  // 1200) in the full photo.
  marks->pointerEyeL()->setCenter(PointF(125, 200));
  marks->pointerEyeR()->setCenter(PointF(195, 200));
  marks->pointerMouth()->setCenter(PointF(160, 260));
  marks->pointerChin()->setCenter(PointF(160, 300));
  marks->validPointers();

  EXPECT_NE(choices.originalImage().bitmap().cacheKey(), before);
  EXPECT_EQ(ImageUtils::getImagePixelSize(choices.originalImage()), SizeF(640, 960));
  EXPECT_FALSE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));
  // In the full photo the eyes were 280 pixels apart (scale 2 from the working
  // photo); the new face rectangle frames three eye distances.
  const RectF R = choices.faceRect();
  // The new rectangle spans three eye distances of the full photo, 3 * 280 = 840, so k converts
  // full-photo offsets into pixels of the new working photo.
  const float k = R.width() / 840.0f;
  expectNear(choices.eyeLPos(), PointF(R.x() + R.width() / 3.0f, R.y() + R.height() / 3.0f), 1e-2f);
  expectNear(choices.eyeRPos() - choices.eyeLPos(), PointF(280.0f * k, 0.0f), 1e-2f);
  // The offsets from the left eye in the full photo, (140, 240) for the mouth and (140, 400) for
  // the chin, carry over scaled by k.
  expectNear(choices.mouthPos() - choices.eyeLPos(), PointF(140.0f * k, 240.0f * k), 1e-2f);
  expectNear(choices.chinPos() - choices.eyeLPos(), PointF(140.0f * k, 400.0f * k), 1e-2f);
  EXPECT_EQ(requests_.size(), 1u);

  // Back on the screen, a second validation keeps the new photo.
  const qint64 recropped = choices.originalImage().bitmap().cacheKey();
  marks->validPointers();
  EXPECT_EQ(choices.originalImage().bitmap().cacheKey(), recropped);
}

TEST_F(RecropTest, CoincidingEyesAreRefusedBeforeAnythingIsWritten) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  KelvoMarksViewController* marks = show(kMain);
  const qint64 before = choices.originalImage().bitmap().cacheKey();
  // After show(), the session already holds the eyes in pixels, so this copy tells whether the
  // refused validation wrote anything.
  const PointF eyeR = choices.eyeRPos();
  marks->pointerEyeL()->setCenter(PointF(150, 200));
  marks->pointerEyeR()->setCenter(PointF(150, 200));
  marks->validPointers();
  // Two eyes on one spot give no face: the user is told, and the photo, the full
  // photo for a later re-crop and the session stay as they were.
  const QList<AlertView*> alerts = window_->findChildren<AlertView*>();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.front()->message(), LocalizedTexts::text("markers eyes too close text"));
  EXPECT_EQ(choices.originalImage().bitmap().cacheKey(), before);
  EXPECT_EQ(choices.eyeRPos(), eyeR);
  EXPECT_TRUE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(RecropTest, MissingOrBrokenFullPhotoKeepsThePointsAsPlaced) {
  // The first pass deletes the full copy written in SetUp. The second writes bytes that no image
  // loader can read. The QFile closes when it leaves the if block, so those bytes are on disk
  // before validation runs.
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken" : "missing");
    const QString path = PrivateTempFolder::filePath("original.jpg");
    QFile::remove(path);
    if (broken) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("not a photo");
    }
    ChoicesManager& choices = ChoicesManager::sharedManager();
    // Each pass starts from a session without points, as the photo flow leaves it.
    choices.resetMarkers();
    // Each pass shows a fresh screen on a fresh stack, while requests_ keeps counting across both
    // passes.
    KelvoMarksViewController* marks = show(kMain);
    const qint64 before = choices.originalImage().bitmap().cacheKey();
    marks->pointerEyeL()->setCenter(PointF(125, 200));
    marks->validPointers();
    EXPECT_EQ(choices.originalImage().bitmap().cacheKey(), before);
    // The left eye at (125, 200) points is stored as (250, 400) pixels at scale 0.5, with no
    // re-crop.
    EXPECT_EQ(choices.eyeLPos(), PointF(250, 400));
    // A kept photo that cannot be read is said before the result comes from the
    // photo as shown; a missing one (a later pass) goes on without a word.
    AlertView* said = nullptr;
    for (AlertView* alert : window_->findChildren<AlertView*>())
      if (alert->isShown()) said = alert;
    if (broken) {
      ASSERT_NE(said, nullptr);
      EXPECT_EQ(said->title(), LocalizedTexts::text("photo not reframed title"));
      // The missing pass has already made one request; the broken pass makes its own only after
      // the alert closes, bringing the total to two.
      EXPECT_EQ(requests_.size(), 1u) << "the result waits for the alert";
      clock_.advance(ButtonPanel::kFadeDuration + 0.05);  // the alert fades in before it takes taps
      RealInput::click(said->buttonAtIndex(0));
      clock_.advance(ButtonPanel::kFadeDuration + 0.05);
      // Closed alerts are removed through deferred deletion, so this flushes them before the next
      // pass looks for shown alerts.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
      EXPECT_EQ(said, nullptr);
    }
  }
  EXPECT_EQ(requests_.size(), 2u);
}

// A person drags the left eye marker over to the right of the right eye and taps
// validate: an alert says the eyes are swapped, its OK closes it, the screen stays;
// once the marker is back on the left eye, validation goes on to the result.
TEST_F(MarksTest, SwappedEyesAreRefusedUntilTheMarkerIsMovedBack) {
  using namespace RealInput;
  setPhoto("phone", 640, 960);
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setFaceRect(RectF(100, 150, 300, 300));
  KelvoMarksViewController* marks = show(kMain);
  QWidget* window = marks->validButton()->window();
  // A drag made of real window events: a press at the pointer's centre, four even steps, and a
  // release at the end point.
  const auto drag = [window](Pointer* pointer, QPoint by) {
    const QPoint from = centreInWindow(pointer);
    press(window, from);
    for (int step = 1; step <= 4; ++step) moveTo(window, from + by * step / 4);
    release(window, from + by);
  };
  const PointF eyeL = marks->pointerEyeL()->center(), eyeR = marks->pointerEyeR()->center();
  // On the phone the default eyes sit at 100 and 150 points, so the drag moves 50 + 30 = 80 points
  // and leaves the left marker at 180, past the right eye.
  const QPoint across(static_cast<int>(eyeR.x - eyeL.x) + 30, 0);
  drag(marks->pointerEyeL(), across);
  ASSERT_GT(marks->pointerEyeL()->center().x, eyeR.x);
  click(marks->validButton());

  QList<AlertView*> alerts = window->findChildren<AlertView*>();
  ASSERT_EQ(alerts.size(), 1);
  // Nothing is pushed and no request is recorded; the alert is the whole outcome of this
  // validation.
  EXPECT_EQ(alerts.front()->title(), LocalizedTexts::text("markers not a face title"));
  EXPECT_TRUE(alerts.front()->message().contains("swapped")) << alerts.front()->message().toStdString();
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  clock_.advance(ButtonPanel::kFadeDuration + 0.05);  // the alert fades in before it takes taps
  ASSERT_NE(alerts.front()->buttonAtIndex(0), nullptr);
  click(alerts.front()->buttonAtIndex(0));
  clock_.advance(ButtonPanel::kFadeDuration + 0.05);
  // Flushes the deferred deletion of the closed alert, so the check below sees no AlertView left
  // in the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window->findChildren<AlertView*>().isEmpty());

  // Dragging back by the same 80 points restores left-of-right order, so this validation raises no
  // alert and the session keeps the left eye's x below the right eye's.
  drag(marks->pointerEyeL(), -across);
  click(marks->validButton());
  EXPECT_TRUE(window->findChildren<AlertView*>().isEmpty());
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_LT(choices.eyeLPos().x, choices.eyeRPos().x);
}

TEST_F(MarksTest, BackPopsTheScreen) {
  setPhoto("phone", 640, 960);
  ChoicesManager::sharedManager().setFaceRect(RectF(100, 150, 300, 300));
  KelvoMarksViewController* marks = show(kMain);
  // Back pops the markers screen and leaves only home on the stack.
  ScreenTest::tap(marks->backButton());
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

}  // namespace
