// The smoothed live face on virtual time: the ease from a reset face, a second
// detection mid-glide, which detections are kept, and the face records themselves.
#include <gtest/gtest.h>

#include "core/LiveVideo/FaceDetectionSmoother.h"
#include "platform/VirtualScheduler.h"

namespace {

// A face whose three points all sit at x, y.
std::shared_ptr<FaceInfos> face(float x, float y = 0.0f) {
  auto f = std::make_shared<FaceInfos>();
  f->setLeftEyePosition(PointF(x, y));
  f->setRightEyePosition(PointF(x + 1.0f, y));
  f->setMouthPosition(PointF(x, y + 1.0f));
  return f;
}

class FaceDetectionSmootherTest : public ::testing::Test {
 protected:
  void SetUp() override { Scheduler::setCurrent(&clock_); }
  void TearDown() override { Scheduler::setCurrent(nullptr); }
  // The shown left eye's x after moving the clock on.
  float shownAfter(double seconds) {
    clock_.advance(seconds);
    shown_ = smoother_.smoothedFaceInfos();
    return shown_ ? shown_->leftEyePosition().x : -1.0f;
  }

  VirtualScheduler clock_{1.0};
  FaceDetectionSmoother smoother_;
  std::shared_ptr<FaceInfos> shown_;  // the record of the last tick
};

TEST_F(FaceDetectionSmootherTest, EasesFromTheResetFaceAndLandsAfterThreeTenths) {
  EXPECT_DOUBLE_EQ(FaceDetectionSmoother::ease(0.15, 0, 100, 0.3), 50.0);
  EXPECT_DOUBLE_EQ(FaceDetectionSmoother::ease(0.075, 0, 100, 0.3), 12.5);
  EXPECT_DOUBLE_EQ(FaceDetectionSmoother::ease(0.225, 0, 100, 0.3), 87.5);

  smoother_.resetForFace(*face(0));
  EXPECT_EQ(smoother_.smoothedFaceInfos(), nullptr);
  smoother_.addFaceInfos(face(100));
  // Each tick starts from the point shown, so the glide closes in faster than a
  // single ease from the reset face would.
  EXPECT_FLOAT_EQ(shownAfter(0.0), 0.0f);
  EXPECT_FLOAT_EQ(shownAfter(0.075), 12.5f);
  EXPECT_FLOAT_EQ(shownAfter(0.075), 56.25f);  // ease(0.15, 12.5, 87.5, 0.3)
  EXPECT_FLOAT_EQ(shown_->rightEyePosition().x, 57.25f);
  EXPECT_FLOAT_EQ(shown_->mouthPosition().y, 1.0f);
  EXPECT_FLOAT_EQ(shownAfter(0.15), 100.0f);  // exactly there at 0.3 s
  EXPECT_FLOAT_EQ(shownAfter(5.0), 100.0f);
}

TEST_F(FaceDetectionSmootherTest, ASecondDetectionRestartsTheGlideFromWhereThePointIs) {
  smoother_.resetForFace(*face(0));
  smoother_.addFaceInfos(face(100));
  shownAfter(0.075);
  ASSERT_FLOAT_EQ(shownAfter(0.075), 56.25f);
  smoother_.addFaceInfos(face(200));
  EXPECT_FLOAT_EQ(shownAfter(0.0), 56.25f);
  EXPECT_FLOAT_EQ(shownAfter(0.075), 74.21875f);  // ease(0.075, 56.25, 143.75, 0.3)
  EXPECT_FLOAT_EQ(shownAfter(0.225), 200.0f);
}

TEST_F(FaceDetectionSmootherTest, KeepsDetectionsOfTheLastTenthOnlyAndFollowsTheNewest) {
  smoother_.resetForFace(*face(0));
  smoother_.addFaceInfos(face(100));
  clock_.advance(0.0625);
  smoother_.addFaceInfos(face(300));
  EXPECT_FLOAT_EQ(shownAfter(0.03125), float(FaceDetectionSmoother::ease(0.03125, 0, 300, 0.3)));
  EXPECT_EQ(smoother_.faceInfosList().size(), 2u);  // the older is 0.09 s old
  EXPECT_FLOAT_EQ(shownAfter(0.3), 300.0f);
  ASSERT_EQ(smoother_.faceInfosList().size(), 1u);
  EXPECT_FLOAT_EQ(smoother_.faceInfosList().front()->leftEyePosition().x, 300.0f);
  // The newest stays however old it is.
  shownAfter(10.0);
  EXPECT_EQ(smoother_.faceInfosList().size(), 1u);
  // A reset forgets the detections until the next one.
  smoother_.resetForFace(*face(50));
  EXPECT_EQ(smoother_.smoothedFaceInfos(), nullptr);
  smoother_.addFaceInfos(face(60));
  EXPECT_FLOAT_EQ(shownAfter(0.0), 50.0f);
}

TEST_F(FaceDetectionSmootherTest, HandsOutOneRecordAndCopiesWithoutDate) {
  smoother_.resetForFace(*face(0));
  auto detection = face(10);
  smoother_.addFaceInfos(detection);
  EXPECT_DOUBLE_EQ(detection->date(), 1.0);
  EXPECT_DOUBLE_EQ(smoother_.lastDetectionDate(), 1.0);
  const auto first = smoother_.smoothedFaceInfos();
  clock_.advance(0.1);
  EXPECT_EQ(smoother_.smoothedFaceInfos(), first);

  const auto copy = detection->getACopy();
  EXPECT_NE(copy, detection);
  EXPECT_DOUBLE_EQ(copy->date(), 0.0);
  EXPECT_EQ(copy->leftEyePosition(), detection->leftEyePosition());
  EXPECT_EQ(copy->mouthPosition(), detection->mouthPosition());
  EXPECT_EQ(detection->description(), QStringLiteral("<FaceInfos> {10, 0} {11, 0} {10, 1}"));
  EXPECT_EQ(face(2.5f, -3)->description(), QStringLiteral("<FaceInfos> {2.5, -3} {3.5, -3} {2.5, -2}"));
}

TEST_F(FaceDetectionSmootherTest, AFirstDetectionWithoutResetIsShownAsItIs) {
  smoother_.addFaceInfos(face(40));
  EXPECT_FLOAT_EQ(shownAfter(0.0), 40.0f);
  smoother_.addFaceInfos(face(80));
  EXPECT_FLOAT_EQ(shownAfter(0.15), 60.0f);
}

}  // namespace
