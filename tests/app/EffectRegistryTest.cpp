#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/EffectRegistry.h"
#include "app/EffectRunner.h"
#include "core/engine/KaplinTransformation.h"
#include "platform/ResourceLoader.h"

namespace {

Image photo() {
  QImage q(120, 180, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(200, 160, 140));
  return Image(q);
}

ChoicesSnapshot session() {
  FaceMarkers m;
  m.eyeL = {40, 70};
  m.eyeR = {80, 70};
  m.mouth = {60, 110};
  m.chin = {60, 135};
  return EffectRunner::sessionFor(m);
}

// Every effect the registry knows is made the way a demonstration makes it: a
// primary on the given photo, without an option, reading the given session.
TEST(EffectRegistryTest, EveryNameMakesAPrimaryOnThePhotoWithTheSession) {
  for (const char* name : {"TarvekTransformation", "RavelleTransformation", "KaplinTransformation"})
    ASSERT_TRUE(EffectRegistry::names().contains(name)) << name;
  const Image p = photo();
  for (const QString& name : EffectRegistry::names()) {
    SCOPED_TRACE(name.toStdString());
    const auto effect = EffectRegistry::create(name, p, session());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getOriginalImage().bitmap(), p.bitmap());
    EXPECT_FALSE(effect->useOption());
    EXPECT_EQ(effect->option(), -1);
    EXPECT_EQ(effect->framebufferWidth(), 120);
    EXPECT_EQ(effect->choices().mouthPos, session().mouthPos);
  }
}

// The face blend and the glamour look need their bundled pictures and points: without
// them nothing is made, and a run says why.
TEST(EffectRegistryTest, EffectsWithoutTheirPicturesAreNotMade) {
  const auto blend = std::dynamic_pointer_cast<KaplinTransformation>(
      EffectRegistry::create("KaplinTransformation", photo(), session()));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->frontFaceInfos().value("mouthPosY").toFloat(), 110.0f);  // the user's markers
  EXPECT_FALSE(blend->backFaceInfos().isEmpty());
  EXPECT_FALSE(blend->additionalImage().isNull());

  QTemporaryDir empty;
  ResourceLoader::setRoot(empty.path());
  for (const char* name : {"KaplinTransformation", "RavelleTransformation"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EffectRegistry::create(name, photo(), session()), nullptr);
    const EffectRunner::Result r = EffectRunner::runEffect(name, photo(), session());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("missing")) << r.error.toStdString();
  }
  ResourceLoader::setRoot(QString());
}

TEST(EffectRegistryTest, UnknownNamesMakeNothing) {
  for (const char* name : {"", "NoSuchTransformation", "KelvoTransformation", "tarvektransformation"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EffectRegistry::create(name, photo(), session()), nullptr);
    const EffectRunner::Result r = EffectRunner::runEffect(name, photo(), session());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("TarvekTransformation")) << r.error.toStdString();  // says what there is
  }
}

TEST(EffectRegistryTest, RunningByNameGivesTheSameEffectAsTheResultScreensMainEffect) {
  const EffectRunner::Result byName = EffectRunner::runEffect("TarvekTransformation", photo(), session());
  ASSERT_TRUE(byName.ok()) << byName.error.toStdString();
  const EffectRunner::Result main = EffectRunner::run(photo(), session());
  ASSERT_TRUE(main.ok());
  EXPECT_EQ(byName.image.bitmap(), main.image.bitmap());
  ChoicesSnapshot unplaced = session();
  unplaced.chinPos = {0, 0};
  EXPECT_FALSE(EffectRunner::runEffect("TarvekTransformation", photo(), unplaced).ok());
}

}  // namespace
