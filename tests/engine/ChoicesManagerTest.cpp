#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <type_traits>

#include "core/engine/ChoicesManager.h"

namespace {

Image someImage() {
  QImage bitmap(2, 2, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::red);
  return Image(bitmap);
}

// Gives every field a value that differs from its start value.
void fillSession(ChoicesManager& cm) {
  cm.setOriginalImage(someImage());
  cm.setOldImage(someImage());
  cm.setEyeLPos({10, 11});
  cm.setEyeRPos({12, 13});
  cm.setMouthPos({14, 15});
  cm.setChinPos({16, 17});
  cm.setEarLPos({18, 19});
  cm.setEarRPos({20, 21});
  cm.setEyebrowLPos({22, 23});
  cm.setEyebrowRPos({24, 25});
  cm.setNosePos({26, 27});
  cm.setFaceRect(RectF(1, 2, 30, 40));
  cm.setFilterId(5);
  cm.setPhotoName(QStringLiteral("photo-7"));
  cm.setEffectVersion(QStringLiteral("mustache1"));
  cm.setEffectVersion2(QStringLiteral("auto"));
  cm.setNoFaceDetected(true);
  cm.setIsImageBank(true);
  cm.setHaveMetadata(true);
  cm.setGalleryOffset({0, 340});
  cm.setShakeMessageShown(true);
  cm.setFirstScreenDidAppear(true);
  cm.setRollHasNewPhoto(true);
  cm.setShouldAskForReview(true);
}

struct FieldCase {
  const char* name;
  std::function<bool(const ChoicesManager&)> isCleared;  // back at its start value
  bool clearedByReset;
  bool clearedByResetMarkers;
};

const FieldCase kFields[] = {
    {"originalImage", [](const ChoicesManager& c) { return c.originalImage().isNull(); }, true, false},
    {"oldImage", [](const ChoicesManager& c) { return c.oldImage().isNull(); }, true, false},
    {"eyeLPos", [](const ChoicesManager& c) { return c.eyeLPos().isZero(); }, true, true},
    {"eyeRPos", [](const ChoicesManager& c) { return c.eyeRPos().isZero(); }, true, true},
    {"mouthPos", [](const ChoicesManager& c) { return c.mouthPos().isZero(); }, true, true},
    {"chinPos", [](const ChoicesManager& c) { return c.chinPos().isZero(); }, true, true},
    {"earLPos", [](const ChoicesManager& c) { return c.earLPos().isZero(); }, true, true},
    {"earRPos", [](const ChoicesManager& c) { return c.earRPos().isZero(); }, true, true},
    {"eyebrowLPos", [](const ChoicesManager& c) { return c.eyebrowLPos().isZero(); }, true, true},
    {"eyebrowRPos", [](const ChoicesManager& c) { return c.eyebrowRPos().isZero(); }, true, true},
    {"nosePos", [](const ChoicesManager& c) { return c.nosePos().isZero(); }, true, true},
    {"faceRect", [](const ChoicesManager& c) { return c.faceRect() == RectF(); }, false, false},
    {"filterId", [](const ChoicesManager& c) { return c.filterId() == 0; }, true, false},
    {"photoName", [](const ChoicesManager& c) { return c.photoName().isNull(); }, true, false},
    {"effectVersion", [](const ChoicesManager& c) { return c.effectVersion().isNull(); }, true, false},
    {"effectVersion2", [](const ChoicesManager& c) { return c.effectVersion2().isNull(); }, true, false},
    {"noFaceDetected", [](const ChoicesManager& c) { return !c.noFaceDetected(); }, true, false},
    {"isImageBank", [](const ChoicesManager& c) { return !c.isImageBank(); }, true, false},
    {"haveMetadata", [](const ChoicesManager& c) { return !c.haveMetadata(); }, false, false},
    {"galleryOffset", [](const ChoicesManager& c) { return c.galleryOffset().isZero(); }, false, false},
    {"shakeMessageShown", [](const ChoicesManager& c) { return !c.shakeMessageShown(); }, false, false},
    {"firstScreenDidAppear", [](const ChoicesManager& c) { return !c.firstScreenDidAppear(); }, false, false},
    {"rollHasNewPhoto", [](const ChoicesManager& c) { return !c.rollHasNewPhoto(); }, false, false},
    {"shouldAskForReview", [](const ChoicesManager& c) { return !c.shouldAskForReview(); }, false, false},
};

}  // namespace

TEST(ChoicesManagerTest, OneInstanceThatCannotBeCopied) {
  EXPECT_EQ(&ChoicesManager::sharedManager(), &ChoicesManager::sharedManager());
  static_assert(!std::is_copy_constructible_v<ChoicesManager>);
  static_assert(!std::is_copy_assignable_v<ChoicesManager>);
  ChoicesManager::sharedManager().setFilterId(9);
  EXPECT_EQ(ChoicesManager::sharedManager().snapshot().filterId, 9);
}

TEST(ChoicesManagerTest, FieldsStartAtZero) {
  const ChoicesSnapshot fresh;
  EXPECT_EQ(fresh.faceRect, RectF());
  EXPECT_TRUE(fresh.eyeLPos.isZero());
  EXPECT_TRUE(fresh.photoName.isNull());
  EXPECT_TRUE(fresh.originalImage.isNull());
}

TEST(ChoicesManagerTest, ResetClearsThePhotoAndKeepsTheRun) {
  ChoicesManager& cm = ChoicesManager::sharedManager();
  fillSession(cm);
  cm.reset();
  for (const FieldCase& f : kFields) EXPECT_EQ(f.isCleared(cm), f.clearedByReset) << f.name;
  EXPECT_EQ(cm.galleryOffset(), PointF(0, 340));
  EXPECT_EQ(cm.faceRect(), RectF(1, 2, 30, 40));
}

TEST(ChoicesManagerTest, ResetMarkersClearsOnlyTheNinePoints) {
  ChoicesManager& cm = ChoicesManager::sharedManager();
  fillSession(cm);
  cm.resetMarkers();
  for (const FieldCase& f : kFields) EXPECT_EQ(f.isCleared(cm), f.clearedByResetMarkers) << f.name;
  EXPECT_EQ(cm.photoName(), QStringLiteral("photo-7"));
  EXPECT_EQ(cm.filterId(), 5);
}

TEST(ChoicesManagerTest, OnlyExactOriginMeansNotPlaced) {
  ChoicesManager& cm = ChoicesManager::sharedManager();
  cm.setEyeLPos({0.0f, 0.5f});
  EXPECT_FALSE(cm.eyeLPos().isZero());
  cm.setEyeLPos({-0.0f, 0.0f});
  EXPECT_TRUE(cm.eyeLPos().isZero());
  cm.setNosePos({1e-30f, 0.0f});
  EXPECT_FALSE(cm.nosePos().isZero());
}
