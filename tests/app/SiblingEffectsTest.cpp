// The sibling effects as the fattening host runs them for filters 9, 6 and 5: each
// changes the picture where its effect lies and leaves the main effect elsewhere.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "app/TestFace.h"
#include "core/engine/DunmirTransformation.h"
#include "core/engine/SecondaryTransformation.h"
#include "core/engine/ZorvanTransformation.h"
#include "engine/SequenceRandomSource.h"
#include "platform/UserDefaults.h"

namespace {

// A warm skin colour over the whole photo, with darker brows: what the effects sample.
Image skinPhoto() {
  QImage q(256, 256, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(214, 170, 140));
  for (int y = 80; y < 90; ++y)
    for (int x = 80; x < 176; ++x) q.setPixel(x, y, qRgb(80, 60, 45));
  return Image(q);
}

FaceMarkers face() { return levelTestFace(); }

// With the ears and brows where the markers screen puts them for these eyes.
FaceMarkers faceWithEars() {
  FaceMarkers m = levelTestFace();
  m.earL = {64, 122.4f};
  m.earR = {192, 122.4f};
  m.eyebrowL = {96, 87.2f};
  m.eyebrowR = {160, 87.2f};
  return m;
}

TEST(MoustacheFilterTest, ChangesOnlyItsRectangleOfTheMainEffect) {
  const EffectRunner::Result main = EffectRunner::run(skinPhoto(), face(), 0);
  const EffectRunner::Result moustache = EffectRunner::run(skinPhoto(), face(), 9);
  ASSERT_TRUE(main.ok() && moustache.ok()) << moustache.error.toStdString();
  // 1.75 x 64 = 112 wide, 64 high, hanging from 24 above the mouth: x 72 ... 184,
  // rows 136 ... 200 from the top.
  int changed = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool inside = x >= 72 && x < 184 && y >= 136 && y < 200;
      const QRgb a = main.image.bitmap().pixel(x, y), b = moustache.image.bitmap().pixel(x, y);
      if (!inside) {
        ASSERT_EQ(a, b) << x << "," << y;
      } else if (qGray(b) + 40 < qGray(a)) {
        ++changed;
      }
    }
  EXPECT_GT(changed, 112 * 64 / 5);
}


// The ugliness warps and marks the face; the far corners stay as the main effect gives
// them, and the filter never touches the primary's variant default.
TEST(UglinessFilterTest, ReworksTheFaceAndLeavesTheRestAndTheVariantAlone) {
  UserDefaults::standardUserDefaults().removeObjectForKey(ZorvanTransformation::kVersionKey);
  const EffectRunner::Result main = EffectRunner::run(skinPhoto(), face(), 0);
  const EffectRunner::Result ugly = EffectRunner::run(skinPhoto(), face(), 6);
  ASSERT_TRUE(main.ok() && ugly.ok()) << ugly.error.toStdString();
  for (QPoint p : {QPoint(2, 2), QPoint(253, 2), QPoint(2, 253), QPoint(253, 253)})
    EXPECT_EQ(main.image.bitmap().pixel(p), ugly.image.bitmap().pixel(p));
  int changed = 0;
  for (int y = 60; y < 200; ++y)
    for (int x = 70; x < 190; ++x)
      if (std::abs(qGray(main.image.bitmap().pixel(x, y)) - qGray(ugly.image.bitmap().pixel(x, y))) > 6) ++changed;
  EXPECT_GT(changed, 120 * 140 / 10);
  EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(ZorvanTransformation::kVersionKey).isValid());
}


// The scalp covers the top of the head and the picture is zoomed about its bottom
// middle, so the top space above the scalp leaves the frame.
TEST(BaldnessFilterTest, PaintsAScalpAndZoomsTheTopSpaceAway) {
  const EffectRunner::Result main = EffectRunner::run(skinPhoto(), faceWithEars(), 0);
  const EffectRunner::Result bald = EffectRunner::run(skinPhoto(), faceWithEars(), 5);
  ASSERT_TRUE(main.ok() && bald.ok()) << bald.error.toStdString();
  ASSERT_EQ(bald.image.bitmap().size(), QSize(256, 256));
  // The flat skin photo shows the scalp by its shading: the top middle has changed.
  EXPECT_NE(main.image.bitmap().pixel(128, 30), bald.image.bitmap().pixel(128, 30));
  // A secondary for the picture work measures its own top space, as the host's zoom does.
  auto secondary = TarvekTransformation::secondaryForOption(5);
  ASSERT_TRUE(secondary && secondary->topSpace);
  auto host = std::make_shared<TarvekTransformation>(skinPhoto(), 5);
  host->setChoices(EffectRunner::sessionFor(faceWithEars()));
  std::unique_ptr<KelvoTransformation> dunmir = SecondaryTransformation::makeForPictureWork<DunmirTransformation>(*host);
  dunmir->doImageTransformOnImage(skinPhoto());
  const float top = secondary->topSpace(*dunmir);
  EXPECT_GT(top, 0.0f);
  EXPECT_LT(top, 128.0f);

  // Ears at one point give no head to work on: the main effect, unzoomed.
  FaceMarkers oneEar = faceWithEars();
  oneEar.earR = oneEar.earL;
  const EffectRunner::Result none = EffectRunner::run(skinPhoto(), oneEar, 5);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.image.bitmap(), EffectRunner::run(skinPhoto(), oneEar, 0).image.bitmap());
}

// A black cap low over the forehead: the head is neither pulled down nor painted bald
// nor zoomed, the filter gives the main effect's picture exactly, and says why.
TEST(BaldnessFilterTest, AHeadUnderAHatIsLeftAlone) {
  QImage capped = skinPhoto().bitmap().copy();
  for (int y = 0; y < 76; ++y)
    for (int x = 0; x < 256; ++x) capped.setPixel(x, y, qRgb(13, 11, 12));
  const EffectRunner::Result main = EffectRunner::run(Image(capped), faceWithEars(), 0);
  const EffectRunner::Result bald = EffectRunner::run(Image(capped), faceWithEars(), 5);
  ASSERT_TRUE(main.ok() && bald.ok()) << bald.error.toStdString();
  EXPECT_EQ(bald.image.bitmap(), main.image.bitmap());
  // The run says why, for the screen and tarvek-render to tell the person; the same
  // head bare has nothing to say.
  EXPECT_EQ(bald.notice, QString::fromLatin1(DunmirTransformation::kHatNotice));
  EXPECT_TRUE(main.notice.isEmpty());
  EXPECT_TRUE(EffectRunner::run(skinPhoto(), faceWithEars(), 5).notice.isEmpty());
}

// Runs of the three effects at once give the pixels of the same runs one after another.
TEST(SiblingEffectsConcurrencyTest, ConcurrentRunsGiveTheSequentialPixels) {
  struct Job {
    int option;
    uint32_t random;
  };
  const Job jobs[] = {{9, 0}, {6, 0}, {6, 1}, {5, 0}, {9, 1}, {5, 1}};
  const auto runJob = [](const Job& job) {
    auto t = std::make_shared<TarvekTransformation>(skinPhoto(), job.option);
    ChoicesSnapshot session = EffectRunner::sessionFor(faceWithEars());
    session.effectVersion = QStringLiteral("mustache1");
    t->setChoices(session);
    t->setRandomSource(std::make_shared<SequenceRandomSource>(std::vector<uint32_t>{job.random}));
    return t->runSynchronously().bitmap();
  };
  std::vector<QImage> sequential;
  for (const Job& job : jobs) sequential.push_back(runJob(job));
  std::vector<QImage> concurrent(std::size(jobs));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(jobs); ++i)
    threads.emplace_back([&, i] { concurrent[i] = runJob(jobs[i]); });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(jobs); ++i) {
    ASSERT_FALSE(sequential[i].isNull()) << i;
    EXPECT_EQ(concurrent[i], sequential[i]) << "option " << jobs[i].option;
  }
  // The random side shows: the two ugliness runs differ.
  EXPECT_NE(sequential[1], sequential[2]);
}

}  // namespace
