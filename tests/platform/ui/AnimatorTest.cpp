#include <QPointer>

#include "ScreenTestSupport.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"

namespace {

class AnimatorTest : public ScreenTest {};

TEST_F(AnimatorTest, RunsOnlyAsVirtualTimeAdvances) {
  View v(RectF(0, 0, 100, 100), nullptr);
  bool finished = false;
  AnimationOptions o;
  o.duration = 2.0;
  o.delay = 1.0;
  o.curve = AnimationCurve::Linear;
  Animator::animate(o, [&] { v.setFrame(RectF(-100, 0, 100, 100)); v.setAlpha(0.0f); },
                    [&](bool f) { finished = f; });
  EXPECT_EQ(v.frame().x(), -100.0f) << "the model value changes at once";
  EXPECT_EQ(v.presentedFrame().x(), 0.0f);
  clock_.advance(1.0);
  EXPECT_EQ(v.presentedFrame().x(), 0.0f) << "still in its delay";
  clock_.advance(1.0);
  EXPECT_NEAR(v.presentedFrame().x(), -50.0f, 1.0f);
  EXPECT_NEAR(v.presentedAlpha(), 0.5f, 0.02f);
  EXPECT_FALSE(finished);
  clock_.advance(1.0);
  EXPECT_TRUE(finished);
  EXPECT_EQ(v.presentedFrame().x(), -100.0f);
  EXPECT_EQ(v.geometry().x(), -100);
  EXPECT_EQ(Animator::runningCount(), 0);
}

TEST_F(AnimatorTest, NewAnimationStartsFromWhatIsShownAndCutsTheOld) {
  View v(RectF(0, 0, 10, 10), nullptr);
  std::vector<bool> results;
  AnimationOptions o;
  o.duration = 1.0;
  o.curve = AnimationCurve::Linear;
  Animator::animate(o, [&] { v.setAlpha(0.0f); }, [&](bool f) { results.push_back(f); });
  clock_.advance(0.5);
  Animator::animate(o, [&] { v.setAlpha(1.0f); }, [&](bool f) { results.push_back(f); });
  clock_.advance(0.25);
  EXPECT_NEAR(v.presentedAlpha(), 0.5f + 0.5f * 0.25f, 0.02f);
  clock_.advance(1.0);
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_EQ(v.presentedAlpha(), 1.0f);
}

TEST_F(AnimatorTest, RepeatsAndReversesThenDropsCompletionOfDestroyedView) {
  auto* v = new View(RectF(0, 0, 10, 10), nullptr);
  AnimationOptions o;
  o.duration = 0.06;
  o.repeatCount = 6;
  o.autoreverses = true;
  o.curve = AnimationCurve::Linear;
  int calls = 0;
  Animator::animate(o, [&] { v->setTransform(ViewTransform::translation(20, 0)); }, [&](bool) { ++calls; });
  clock_.advance(0.09);  // back on its way after the first 0.06 s
  EXPECT_NEAR(v->presentedTransform().translateX, 10.0f, 3.0f);
  clock_.advance(0.72);
  EXPECT_EQ(calls, 1);
  Animator::animate(1.0, [&] { v->setAlpha(0.0f); }, [&](bool) { ++calls; });
  delete v;
  clock_.advance(2.0);
  EXPECT_EQ(calls, 1);
}

TEST_F(AnimatorTest, FinishAnimationsJumpsToTheEnd) {
  View v(RectF(0, 0, 10, 10), nullptr);
  bool done = false;
  Animator::animate(5.0, [&] { v.setCenter(PointF(100, 100)); }, [&](bool f) { done = f; });
  Animator::finishAnimations(&v);
  EXPECT_TRUE(done);
  EXPECT_EQ(v.presentedFrame(), RectF(95, 95, 10, 10));
}

TEST_F(AnimatorTest, ImageViewCyclesFramesInVirtualTime) {
  auto frame = [](QColor c) {
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return Image(img);
  };
  ImageView v;
  v.setFrame(RectF(0, 0, 4, 4));
  v.setAnimationImages({frame(Qt::red), frame(Qt::green), frame(Qt::blue)});
  v.setAnimationDuration(0.3);
  v.startAnimating();
  auto colourNow = [&] { return AppWindow::renderImage(&v, 1.0f).pixelColor(2, 2); };
  EXPECT_EQ(colourNow(), QColor(Qt::red));
  clock_.advance(0.1);
  EXPECT_EQ(colourNow(), QColor(Qt::green));
  clock_.advance(0.2);
  EXPECT_EQ(colourNow(), QColor(Qt::red));
  v.stopAnimating();
  clock_.advance(0.1);
  EXPECT_EQ(colourNow().alpha(), 0) << "no still image set";
}

// A still image is drawn once and copied at each paint: whatever changes the picture
// (another image, the same image changed, another size, content mode or scale of the
// rendering) shows as a view made afresh shows it.
TEST_F(AnimatorTest, ImageViewShowsEachChangeAsAFreshViewWould) {
  QImage gradient(40, 20, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 20; ++y) gradient.setPixelColor(x, y, QColor(x * 6, y * 12, 90, 200));
  struct Step {
    const char* change;
    std::function<void(ImageView&)> apply;
    float scale;
  };
  Image image(gradient);
  const std::vector<Step> steps = {
      {"first paint", [](ImageView&) {}, 1.0f},
      {"rendered at twice the scale", [](ImageView&) {}, 2.0f},
      {"another size", [](ImageView& v) { v.setFrame(RectF(0, 0, 30, 30)); }, 1.0f},
      {"another content mode", [](ImageView& v) { v.setContentMode(ContentMode::ScaleAspectFit); }, 1.0f},
      {"another image", [](ImageView& v) { v.setImage(Image(QImage(8, 8, QImage::Format_RGB32))); }, 1.0f},
      {"the image changed where it is kept",
       [&](ImageView& v) {
         gradient.fill(Qt::yellow);
         v.setImage(Image(gradient));
       },
       1.0f},
  };
  ImageView shown(image);
  shown.setFrame(RectF(0, 0, 25, 15));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply(shown);
    ImageView fresh(shown.image());
    fresh.setFrame(shown.frame());
    fresh.setContentMode(shown.contentMode());
    EXPECT_EQ(AppWindow::renderImage(&shown, step.scale), AppWindow::renderImage(&fresh, step.scale));
  }
}

TEST_F(AnimatorTest, ButtonReportsOnlyReleasesInsideWhileEnabled) {
  ImageButton b;
  b.setFrame(RectF(0, 0, 40, 40));
  int taps = 0;
  QObject::connect(&b, &ImageButton::touchUpInside, [&] { ++taps; });
  tap(&b);
  b.setEnabled(false);
  tap(&b);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(b.state(), ControlState::Disabled);
}

struct RenderCase {
  const char* profile;
  QSize pixels;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.profile; }

class RenderSize : public ScreenTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderSize, PushedScreenRendersAtTheProfileScale) {
  useProfile(GetParam().profile);
  auto a = screen("A");
  NavigationController* nav = showStack(a);
  auto b = screen("B");
  nav->pushViewController(b, true);
  clock_.advance(1.0);
  b->view()->setBackgroundColor(QColor(200, 60, 40));
  const QImage whole = window_->renderImage();
  EXPECT_EQ(whole.size(), GetParam().pixels);
  EXPECT_EQ(whole.pixelColor(whole.width() / 2, whole.height() / 2), QColor(200, 60, 40));
  const QImage screenOnly = AppWindow::renderImage(b->view(), DeviceProfile::current().scale);
  EXPECT_EQ(screenOnly.size(), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Profiles, RenderSize,
                         ::testing::Values(RenderCase{"phone", QSize(640, 960)}, RenderCase{"phone-1x", QSize(320, 480)},
                                           RenderCase{"phone-tall", QSize(640, 1136)},
                                           RenderCase{"tablet-1x", QSize(768, 1024)}),
                         [](const auto& info) {
                           std::string n = info.param.profile;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// Delayed and timed animations whose start or end time falls a rounding error away
// from where the clock lands: each long advance must run them to their end.
TEST_F(AnimatorTest, LongAdvanceRunsDelayedAnimationsToTheirEnd) {
  for (double offset : {0.0, 0.1, 0.7 / 3 + 0.7, 1.0 / 3, 2.9, 12.345678}) {
    clock_.advance(offset);
    View v(RectF(0, 0, 10, 10), nullptr);
    bool finished = false;
    AnimationOptions o;
    o.delay = 0.8;
    o.duration = 0.35;
    o.curve = AnimationCurve::Linear;
    Animator::animate(o, [&] { v.setAlpha(0.0f); }, [&](bool f) { finished = f; });
    clock_.advance(1.2);
    EXPECT_TRUE(finished) << offset;
    EXPECT_EQ(v.presentedAlpha(), 0.0f) << offset;
  }
}

}  // namespace
