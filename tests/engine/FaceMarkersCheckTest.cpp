#include <gtest/gtest.h>

#include <cmath>

#include "core/engine/FaceMarkersCheck.h"

namespace {
using Problem = FaceMarkersCheck::Problem;

struct Markers {
  PointF eyeL, eyeR, mouth, chin;
};

// An upright face: eyes 80 apart, the mouth 90 below them, the chin 60 below that.
constexpr Markers kUpright{{160, 120}, {240, 120}, {200, 210}, {200, 270}};

// The same face turned about its eye middle by `degrees` (y down: clockwise on screen).
Markers turned(float degrees) {
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  const PointF o(200, 120);
  const auto turn = [&](PointF p) {
    const PointF v = p - o;
    return PointF(o.x + c * v.x - s * v.y, o.y + s * v.x + c * v.y);
  };
  return {turn(kUpright.eyeL), turn(kUpright.eyeR), turn(kUpright.mouth), turn(kUpright.chin)};
}

FaceMarkersCheck::Result check(const Markers& m) { return FaceMarkersCheck::check(m.eyeL, m.eyeR, m.mouth, m.chin); }
}  // namespace

TEST(FaceMarkersCheckTest, FacesThatCanBeWorkedOnPass) {
  struct Case {
    const char* name;
    Markers markers;
  } cases[] = {
      {"upright", kUpright},
      {"tilted a little", turned(20)},
      {"tilted much the other way", turned(-70)},
      {"on its side, left eye above", turned(89)},
      {"upside down, each eye marker on its own eye", turned(180)},
      {"a small face", {{100, 100}, {108, 100}, {104, 110}, {104, 116}}},
      {"a face bent forward: mouth close below the eyes", {{160, 120}, {240, 120}, {200, 137}, {200, 160}}},
  };
  for (const Case& c : cases) {
    const FaceMarkersCheck::Result r = check(c.markers);
    EXPECT_TRUE(r.ok()) << c.name << ": " << r.detail.toStdString();
    EXPECT_TRUE(r.detail.isEmpty()) << c.name;
  }
}

TEST(FaceMarkersCheckTest, MarkersThatCannotDescribeAFaceAreRefusedWithAReason) {
  Markers swapped = kUpright, close = kUpright, mouthAbove = kUpright, mouthOnLine = kUpright, chinAbove = kUpright,
          chinOnMouth = kUpright, unplacedChin = kUpright, unplacedEye = kUpright, notANumber = kUpright;
  std::swap(swapped.eyeL, swapped.eyeR);
  close.eyeL = {199, 120};
  close.eyeR = {201, 120};
  mouthAbove.mouth = {200, 40};
  mouthOnLine.mouth = {200, 125};  // 5 below the eye line: under a fifth of the eye distance
  chinAbove.chin = {200, 190};
  chinOnMouth.chin = chinOnMouth.mouth;
  unplacedChin.chin = {0, 0};
  unplacedEye.eyeR = {0, 0};
  notANumber.mouth = {NAN, 200};
  // Upside down with the eye markers by the picture's sides: the mouth is above them.
  Markers upsideDown = turned(180);
  std::swap(upsideDown.eyeL, upsideDown.eyeR);
  struct Case {
    const char* name;
    Markers markers;
    Problem problem;
    const char* says;
  } cases[] = {
      {"eyes swapped", swapped, Problem::EyesSwapped, "The eye markers are swapped"},
      {"upside down", upsideDown, Problem::MouthNotBelowEyes, "not below the eyes"},
      {"eyes 2 px apart", close, Problem::EyesTooClose, "2.0 pixels apart"},
      {"eyes on one spot", {{50, 50}, {50, 50}, {50, 90}, {50, 120}}, Problem::EyesTooClose, "0.0 pixels apart"},
      {"mouth above the eyes", mouthAbove, Problem::MouthNotBelowEyes, "The mouth marker is not below the eyes"},
      {"mouth on the eye line", mouthOnLine, Problem::MouthNotBelowEyes, "not below the eyes"},
      {"chin above the mouth", chinAbove, Problem::ChinNotBelowMouth, "The chin marker is not below the mouth"},
      {"chin on the mouth", chinOnMouth, Problem::ChinNotBelowMouth, "not below the mouth"},
      {"chin not placed", unplacedChin, Problem::NotPlaced, "The chin marker is not placed"},
      {"right eye not placed", unplacedEye, Problem::NotPlaced, "The right eye marker is not placed"},
      {"not a number", notANumber, Problem::NotFinite, "The mouth marker is not at a point"},
  };
  for (const Case& c : cases) {
    const FaceMarkersCheck::Result r = check(c.markers);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.problem, c.problem) << c.name << ": " << r.detail.toStdString();
    EXPECT_TRUE(r.detail.contains(QLatin1String(c.says))) << c.name << ": " << r.detail.toStdString();
  }
}
