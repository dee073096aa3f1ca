/*
 * Tests the transformation that renders a photo through a KelvoScene grid, either synchronously or
 * as a background run reported to a delegate. Subclasses warp the scene by overriding
 * doOpenGLTransformOnScene. Without that hook the photo must come back upright and unchanged under
 * every device profile. Warp points are given in the engine frame, with y counted up from the
 * bottom. Background runs keep their transformation alive, report once on the main thread and
 * match the synchronous result. A framebuffer failure becomes a null image with an error, and
 * BackgroundThreads::waitForAll lets pending runs report before the program exits.
 */
#include "core/engine/KelvoTransformation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <gtest/gtest.h>

#include "core/engine/KelvoScene.h"
#include "core/engine/SecondaryTransformation.h"
#include "engine/SequenceRandomSource.h"
#include "engine/DeviceScope.h"
#include "platform/BackgroundThreads.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {

// Four quadrants: top left red, top right green, bottom left blue, bottom right yellow.
QImage quadrants(int w, int h) {
  // For odd sizes, the right and bottom quadrants take the extra column and row, since w - w / 2
  // is at least w / 2.
  QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&bitmap);
  p.fillRect(0, 0, w / 2, h / 2, Qt::red);
  p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
  p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
  return bitmap;
}

// Left half black, right half white.
QImage halves(int w, int h) {
  QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::white);
  QPainter(&bitmap).fillRect(0, 0, w / 2, h, Qt::black);
  return bitmap;
}

// A pixel of an upright result addressed in the engine frame (origin bottom left).
QRgb engineNear(const Image& image, int x, int y) { return image.bitmap().pixel(x, image.bitmap().height() - 1 - y); }

// A transformation whose only hook stretches the scene from `from_` to `to_` with radius 80, in
// engine coordinates.
class StretchAt : public KelvoTransformation {
 public:
  StretchAt(const Image& image, PointF from, PointF to) : KelvoTransformation(image), from_(from), to_(to) {}
  void doOpenGLTransformOnScene(KelvoScene& scene) override { scene.stretchFromPoint(from_, to_, 80.0f); }

 private:
  PointF from_, to_;
};

// A delegate that counts callbacks and keeps the thread flag, image and error of the last one.
// Tests read it only after waitFor sees a call.
struct Recorder : KelvoTransformationDelegate {
  void kelvoTransformationDidFinish(KelvoTransformation* t) override {
    ++calls;
    onMainThread = MainThread::isMainThread();
    image = t->getImage();
    error = t->error();
  }
  int calls = 0;
  bool onMainThread = false;
  Image image;
  QString error;
};

// Pumps the event loop in 20 ms slices for up to 30 seconds, since delegates hear on the main
// thread. The assertion fails the test if the condition never holds.
void waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(done()) << "no callback";
}

// The image-only constructor sets option -1 and useOption false, while an explicit option 0 counts
// as used. The default constructor reports option 0, unused, with size 0 x 0. No result image
// exists before a run.
TEST(KelvoTransformationTest, InitialisersSetOptionAndSize) {
  const Image photo(quadrants(64, 96));
  KelvoTransformation plain(photo);
  EXPECT_EQ(plain.option(), -1);
  EXPECT_FALSE(plain.useOption());
  EXPECT_EQ(plain.getImageSize(), SizeF(64, 96));
  EXPECT_TRUE(plain.getImage().isNull());
  EXPECT_EQ(plain.getOriginalImage().bitmap(), photo.bitmap());

  KelvoTransformation withOption(photo, 0);
  EXPECT_EQ(withOption.option(), 0);
  EXPECT_TRUE(withOption.useOption());

  KelvoTransformation bare;
  EXPECT_EQ(bare.option(), 0);
  EXPECT_FALSE(bare.useOption());
  EXPECT_EQ(bare.getImageSize(), SizeF(0, 0));
  EXPECT_TRUE(bare.getOriginalImage().isNull());
}

// make takes option, size, choices and random source from the host. The source is shared: the
// secondary's draw of 7 leaves 8 for the host's next draw.
TEST(KelvoTransformationTest, SecondaryTakesTheHostsOptionSizeSessionAndRandomSource) {
  KelvoTransformation host(Image(quadrants(640, 960)), 5);
  ChoicesSnapshot choices;
  choices.eyeLPos = PointF(12, 34);
  host.setChoices(choices);
  host.setRandomSource(std::make_shared<SequenceRandomSource>(std::vector<uint32_t>{7, 8}));
  auto secondary = SecondaryTransformation::make<KelvoTransformation>(host);
  EXPECT_TRUE(secondary->useOption());
  EXPECT_EQ(secondary->option(), 5);
  EXPECT_EQ(secondary->getImageSize(), SizeF(640, 960));
  EXPECT_EQ(secondary->choices().eyeLPos, PointF(12, 34));
  EXPECT_EQ(secondary->randomSource().nextUInt32(), 7u);
  EXPECT_EQ(host.randomSource().nextUInt32(), 8u);

  KelvoScene empty;
  secondary->doOpenGLTransformOnScene(empty);  // no grid: nothing to warp, nothing raised
  EXPECT_EQ(empty.grid(), nullptr);
}

// The scale-1 phone lays a grid of 4-pixel cells, the others 8: the picture must come
// back unchanged either way.
TEST(KelvoTransformationTest, WithoutHooksThePhotoComesBackUpright) {
  // DeviceScope sets the profile for one iteration. The quadrant centres, 160 and 480 across and
  // 240 and 720 down, must keep their colours, so the result has not been flipped.
  for (const char* device : {"phone", "phone-1x", "tablet"}) {
    DeviceScope scope(device);
    KelvoTransformation t{Image(quadrants(640, 960))};
    const Image result = t.runSynchronously();
    ASSERT_FALSE(result.isNull()) << device << ": " << t.error().toStdString();
    EXPECT_TRUE(t.error().isEmpty());
    EXPECT_EQ(result.bitmap().size(), QSize(640, 960));
    EXPECT_EQ(result.scale(), 1.0f);
    EXPECT_EQ(result.orientation(), ImageOrientation::Up);
    const QImage& b = result.bitmap();
    EXPECT_EQ(b.pixel(160, 240), qRgb(255, 0, 0)) << device;
    EXPECT_EQ(b.pixel(480, 240), qRgb(0, 255, 0)) << device;
    EXPECT_EQ(b.pixel(160, 720), qRgb(0, 0, 255)) << device;
    EXPECT_EQ(b.pixel(480, 720), qRgb(255, 255, 0)) << device;
  }
}

// An unwarped grid samples every texel at its centre: the photo comes back pixel for
// pixel, edges included, with no resampling blur.
TEST(KelvoTransformationTest, WithoutHooksEveryPixelComesBackUnchanged) {
  // Noise makes any shift or blend between neighbours visible. A channel may differ by at most 1.
  const struct {
    const char* device;
    int w, h;
  } cases[] = {{"phone", 640, 960}, {"phone-1x", 320, 480}, {"tablet", 768, 1024}};
  for (const auto& c : cases) {
    DeviceScope scope(c.device);
    QImage noise(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
    uint32_t seed = 12345;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // A linear congruential sequence from a fixed seed, so every device sees the same noise.
        // Each pixel takes three bytes of the state.
        seed = seed * 1664525u + 1013904223u;
        noise.setPixel(x, y, qRgb(seed >> 24, (seed >> 16) & 0xff, (seed >> 8) & 0xff));
      }
    KelvoTransformation t{Image(noise)};
    const Image result = t.runSynchronously();
    ASSERT_FALSE(result.isNull()) << c.device << ": " << t.error().toStdString();
    int worst = 0;
    for (int y = 0; y < c.h; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(noise.constScanLine(y));
      const auto* out = reinterpret_cast<const QRgb*>(result.bitmap().constScanLine(y));
      for (int x = 0; x < c.w; ++x)
        for (int shift : {0, 8, 16, 24})
          worst = std::max(worst, std::abs(int((in[x] >> shift) & 0xff) - int((out[x] >> shift) & 0xff)));
    }
    EXPECT_LE(worst, 1) << c.device;
  }
}

// A stretch to the right near the bottom of the engine frame pushes the black half
// over the boundary there, and only there.
TEST(KelvoTransformationTest, StretchMovesThePictureInTheEngineFrame) {
  // Black ends at x 320. Near engine y 200, 200 rows above the bottom, it must be pushed to x 335.
  // 560 rows higher, out of reach of the radius of 80, x 335 stays white. engineNear turns these
  // engine rows into the bitmap's top-down rows.
  StretchAt t(Image(halves(640, 960)), PointF(300, 200), PointF(330, 200));
  const Image result = t.runSynchronously();
  ASSERT_FALSE(result.isNull()) << t.error().toStdString();
  EXPECT_EQ(qGray(engineNear(result, 335, 200)), 0) << "black pushed right near the bottom";
  EXPECT_EQ(qGray(engineNear(result, 335, 760)), 255) << "top untouched";
  EXPECT_EQ(qGray(engineNear(result, 300, 200)), 0);
  EXPECT_EQ(qGray(engineNear(result, 400, 200)), 255);
}

TEST(KelvoTransformationTest, ConcurrentRunsMatchRunsOneAfterTheOther) {
  const Image photo(quadrants(640, 960));
  // Two different strokes must give different pictures, or the comparisons below would prove
  // nothing.
  const Image sequentialA = StretchAt(photo, {200, 300}, {260, 330}).runSynchronously();
  const Image sequentialB = StretchAt(photo, {400, 700}, {380, 640}).runSynchronously();
  ASSERT_FALSE(sequentialA.isNull());
  ASSERT_FALSE(sequentialB.isNull());
  ASSERT_NE(sequentialA.bitmap(), sequentialB.bitmap());

  Recorder a, b;
  // The two runs overlap. Each must match its synchronous result, so the runs share no state.
  auto ta = std::make_shared<StretchAt>(photo, PointF(200, 300), PointF(260, 330));
  auto tb = std::make_shared<StretchAt>(photo, PointF(400, 700), PointF(380, 640));
  ta->setDelegate(&a);
  tb->setDelegate(&b);
  ta->startTransformation();
  tb->startTransformation();
  ta.reset();  // the runs keep the transformations alive
  tb.reset();
  waitFor([&] { return a.calls > 0 && b.calls > 0; });
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_TRUE(a.onMainThread);
  EXPECT_EQ(a.image.bitmap(), sequentialA.bitmap());
  EXPECT_EQ(b.image.bitmap(), sequentialB.bitmap());
}

// Several runs at once, each holding its own context of the pool.
TEST(KelvoTransformationTest, ManyOverlappingRunsMatchTheirSequentialResults) {
  const Image photo(quadrants(640, 960));
  constexpr int kRuns = 6;
  std::vector<Image> expected;
  for (int i = 0; i < kRuns; ++i) {
    expected.push_back(StretchAt(photo, PointF(100 + 60 * i, 200 + 90 * i), PointF(140 + 60 * i, 230 + 90 * i))
                           .runSynchronously());
    ASSERT_FALSE(expected.back().isNull());
  }
  Recorder recorders[kRuns];
  // Each transformation's last outside owner goes at the end of the iteration, and the runs alone
  // keep it alive, while the recorders outlive them all.
  for (int i = 0; i < kRuns; ++i) {
    auto t = std::make_shared<StretchAt>(photo, PointF(100 + 60 * i, 200 + 90 * i),
                                         PointF(140 + 60 * i, 230 + 90 * i));
    t->setDelegate(&recorders[i]);
    t->startTransformation();
  }
  waitFor([&] {
    for (const Recorder& r : recorders)
      if (r.calls == 0) return false;
    return true;
  });
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(recorders[i].calls, 1) << i;
    EXPECT_EQ(recorders[i].image.bitmap(), expected[i].bitmap()) << i;
  }
}

// A failed framebuffer must not spoil the pooled context for the runs after it.
TEST(KelvoTransformationTest, RunAfterAFailedFramebufferStillRenders) {
  // A width of 40000 is too large for a framebuffer. The capture collects the failure that is
  // logged. The next run on the pool must still render the yellow quadrant's centre at (48, 72) of
  // 64 x 96.
  KelvoTransformation failing{Image(QImage(40000, 2, QImage::Format_ARGB32_Premultiplied))};
  LogCapture log;
  EXPECT_TRUE(failing.runSynchronously().isNull());
  KelvoTransformation t{Image(quadrants(64, 96))};
  const Image result = t.runSynchronously();
  ASSERT_FALSE(result.isNull()) << t.error().toStdString();
  EXPECT_EQ(result.bitmap().pixel(48, 72), qRgb(255, 255, 0));
}

// A run without a framebuffer reports no result instead of an empty picture.
TEST(KelvoTransformationTest, FailedFramebufferGivesNoResultAndAnError) {
  // A null image and an oversized one both fail at the framebuffer. The delegate hears once, with
  // a null image, an error and the logged message.
  const QImage cases[] = {QImage(), QImage(40000, 2, QImage::Format_ARGB32_Premultiplied)};
  for (const QImage& bitmap : cases) {
    LogCapture log;
    Recorder recorder;
    auto t = std::make_shared<KelvoTransformation>(Image(bitmap));
    t->setDelegate(&recorder);
    t->startTransformation();
    waitFor([&] { return recorder.calls > 0; });
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.image.isNull());
    EXPECT_FALSE(recorder.error.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to make complete framebuffer object")));
  }
}

// On the stack rather than in a shared_ptr, the transformation is not run in the background. The
// delegate hears before startTransformation returns, with a null image and an error.
TEST(KelvoTransformationTest, StartWithoutSharedOwnershipStillTellsTheDelegate) {
  Recorder recorder;
  KelvoTransformation t{Image(quadrants(8, 8))};
  t.setDelegate(&recorder);
  LogCapture log;
  t.startTransformation();
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_TRUE(recorder.image.isNull());
  EXPECT_FALSE(recorder.error.isEmpty());
}

}  // namespace

// A program that quits with runs under way waits for them, serving their hand-offs
// to the main thread meanwhile, and every delegate still hears once.
TEST(KelvoTransformationTest, WaitingForBackgroundRunsLetsEveryRunReport) {
  // Each transformation is dropped at once and no event loop runs here, so waitForAll alone must
  // finish the runs and deliver every delegate's single call.
  const Image photo(quadrants(640, 960));
  std::vector<Recorder> recorders(3);
  for (Recorder& r : recorders) {
    auto t = std::make_shared<StretchAt>(photo, PointF(200, 300), PointF(260, 330));
    t->setDelegate(&r);
    t->startTransformation();
  }
  BackgroundThreads::waitForAll();
  for (const Recorder& r : recorders) {
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.image.isNull());
  }
}
