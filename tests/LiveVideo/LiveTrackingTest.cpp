// The live tracking without its screen: which face is followed and where it shows,
// the placement test, and the state machine fed scripted detections on virtual time
// (presence and absence times, anchor following, the session points of the tick).
#include <gtest/gtest.h>

#include <QStringList>

#include "core/LiveVideo/LiveFaceGeometry.h"
#include "core/LiveVideo/LiveTrackingStateMachine.h"
#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/VirtualScheduler.h"
#include "tests/LiveVideo/LiveFaceScript.h"

using namespace LiveFaceScript;

namespace {

FaceFeature withPoints(PointF l, PointF r, PointF m) {
  FaceFeature f;
  f.leftEyePosition = l;
  f.rightEyePosition = r;
  f.mouthPosition = m;
  return f;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DeviceProfile::current(); }
  void TearDown() override { DeviceProfile::setCurrent(saved_); }
  void use(const char* name) { DeviceProfile::setCurrent(*DeviceProfile::named(QString::fromLatin1(name))); }
  DeviceProfile saved_;
};

using LiveFaceGeometryTest = DeviceTest;

TEST_F(LiveFaceGeometryTest, PlacementTestAtItsEdges) {
  struct Case {
    const char* device;
    PointF centre;
    float eyes;
    bool wellPlaced;
  };
  const Case cases[] = {
      {"phone", {160, 240}, 110, true},  {"phone", {160, 289}, 51, true},   {"phone", {160, 289}, 50, false},
      {"phone", {160, 290}, 110, false}, {"phone", {209, 240}, 169, true},  {"phone", {160, 240}, 170, false},
      {"phone-tall", {160, 240}, 110, true}, {"tablet", {384, 495}, 180, true}, {"tablet", {160, 240}, 110, false},
      {"tablet", {384, 544}, 121, true}, {"tablet", {384, 545}, 180, false},
  };
  for (const Case& c : cases) {
    use(c.device);
    const FaceFeature f = faceAt(c.centre, c.eyes);
    const PointF l(f.leftEyePosition->y - 160, f.leftEyePosition->x);
    const PointF r(f.rightEyePosition->y - 160, f.rightEyePosition->x);
    const PointF m(f.mouthPosition->y - 160, f.mouthPosition->x);
    EXPECT_EQ(LiveFaceGeometry::isFaceWellPlacedForLeftEye(l, r, m), c.wellPlaced)
        << c.device << " centre (" << c.centre.x << ", " << c.centre.y << ") eyes " << c.eyes;
  }
}

TEST_F(LiveFaceGeometryTest, FollowsTheFaceNearestTheBuffersCentre) {
  const RectF box(0, 0, 480, 640);  // centre (240, 320)
  const FaceFeature near = withPoints({200, 300}, {200, 360}, {320, 330});   // centre (240, 330): 10 away
  const FaceFeature far = withPoints({100, 100}, {100, 160}, {220, 130});    // far off
  const FaceFeature same = withPoints({200, 290}, {200, 350}, {320, 290});   // centre (240, 310): 10 away too
  FaceFeature blind = withPoints({240, 320}, {240, 320}, {240, 320});
  blind.mouthPosition.reset();  // a face without its mouth cannot be followed
  struct Case {
    const char* what;
    std::vector<FaceFeature> faces;
    std::optional<float> chosenMouthX;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"nearest wins", {far, near}, 320},
      {"of two as near, the first", {same, near}, 320},
      {"of two as near, the first (other order)", {near, same}, 320},
      {"faces without all points are passed over", {blind, far}, 220},
      {"only unusable faces", {blind}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto chosen = LiveFaceGeometry::mostCenteredFeature(c.faces, box);
    ASSERT_EQ(chosen.has_value(), c.chosenMouthX.has_value()) << c.what;
    if (chosen) EXPECT_EQ(chosen->mouthPosition->x, *c.chosenMouthX) << c.what;
  }
  // Equal distances keep the first: tell the two apart by their mouths' y.
  EXPECT_EQ(LiveFaceGeometry::mostCenteredFeature({same, near}, box)->mouthPosition->y, 290);
  EXPECT_EQ(LiveFaceGeometry::mostCenteredFeature({near, same}, box)->mouthPosition->y, 330);
}

// The buffer is the scene turned a quarter turn: buffer x runs down the view, buffer
// y across it; the picture fills the view and is centred.
TEST_F(LiveFaceGeometryTest, MapsBufferPointsIntoTheView) {
  struct Case {
    const char* what;
    SizeF buffer, view;
    PointF bufferPoint, viewPoint;
  };
  const Case cases[] = {
      // 480 x 640 into 320 x 480: scale 1, 160 buffer pixels cut on each side.
      {"stand-in, phone", {480, 640}, {320, 480}, {240, 320}, {160, 240}},
      {"stand-in, phone corner", {480, 640}, {320, 480}, {0, 160}, {0, 0}},
      // 640 x 480 into 320 x 480: scale 0.75, 20 points cut on each side.
      {"landscape 4:3", {640, 480}, {320, 480}, {320, 240}, {160, 240}},
      {"landscape 4:3 corner", {640, 480}, {320, 480}, {0, 0}, {-20, 0}},
      // 1280 x 720 is wider than the view is tall: scale 320/720, rows cut instead.
      {"landscape 16:9", {1280, 720}, {320, 480}, {0, 0}, {0, (480 - 1280 * (320.0f / 720)) / 2}},
      {"tablet", {480, 640}, {768, 1024}, {240, 320}, {384, 512}},
  };
  for (const Case& c : cases) {
    const PointF p = LiveFaceGeometry::viewPointForBufferPoint(c.bufferPoint, c.buffer, c.view);
    EXPECT_NEAR(p.x, c.viewPoint.x, 1e-3) << c.what;
    EXPECT_NEAR(p.y, c.viewPoint.y, 1e-3) << c.what;
  }
}

// What the screen does for the machine, noted.
class ScreenNotes : public LiveTrackingDelegate {
 public:
  void startIdleAnimated(bool animated) override { notes << (animated ? "idle animated" : "idle"); }
  void startStabilizing() override { notes << "stabilizing"; }
  void startValidating() override { notes << "validating"; }
  void showFaceLostMessage() override { notes << "lost message"; }
  QStringList notes;
};

class LiveTrackingTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    use("phone");
    Scheduler::setCurrent(&clock_);
    machine_.setViewFrame({SizeF(320, 480), 1.0f});
    ChoicesManager::sharedManager().resetMarkers();
  }
  void TearDown() override {
    Scheduler::setCurrent(nullptr);
    ChoicesManager::sharedManager().resetMarkers();
    DeviceTest::TearDown();
  }
  // Detections 15 times a second for `seconds`, each given by `faces`.
  void feed(double seconds, const std::vector<FaceFeature>& faces) {
    const int n = int(std::lround(seconds * 15));
    for (int i = 0; i < n; ++i) {
      clock_.advance(1.0 / 15);
      machine_.findFaces(faces, kBox);
    }
  }
  // A well-placed face until the machine validates it, then as the screen would,
  // into the live state.
  void goLive() {
    feed(1.6, one(kWellPlaced));
    feed(1.6, one(kWellPlaced));
    ASSERT_EQ(machine_.status(), LiveTrackingStateMachine::kValidating);
    machine_.setStatus(LiveTrackingStateMachine::kTransforming);
    machine_.placeDeformationOnCurrentFace();
    notes_.notes.clear();
  }

  VirtualScheduler clock_;
  ScreenNotes notes_;
  LiveTrackingStateMachine machine_{&notes_};
};

TEST_F(LiveTrackingTest, AWellPlacedFaceHeldLongEnoughIsStabilizedThenValidated) {
  feed(1.2, one(kWellPlaced));
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kIdle) << "found only 1.2 s ago";
  EXPECT_TRUE(machine_.faceIsFind());
  feed(0.4, one(kWellPlaced));  // the first detection after 1.5 s moves on
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kStabilizing);
  EXPECT_EQ(notes_.notes, QStringList{"stabilizing"});
  const double stabilizedAt = machine_.timeFaceFound();
  EXPECT_GT(stabilizedAt, 1.5);
  // The face in view points and in rendered pixels (scale 1 on a phone).
  EXPECT_EQ(machine_.currentFaceInfosAff().mouthPosition(), PointF(160, 320));
  EXPECT_EQ(machine_.currentFaceInfos().leftEyePosition(), PointF(105, 200));
  feed(1.4, one(kWellPlaced));
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kStabilizing);
  EXPECT_FALSE(machine_.faceDetectionSmoother().faceInfosList().empty());
  feed(0.2, one(kWellPlaced));
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kValidating);
  EXPECT_EQ(notes_.notes, (QStringList{"stabilizing", "validating"}));
  EXPECT_EQ(machine_.transformFaceInfos().rightEyePosition(), PointF(215, 200));
  // Validating waits for the screen: detections change nothing but the face records.
  feed(3, kNone);
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kValidating);
  EXPECT_FALSE(machine_.faceIsFind());
}

TEST_F(LiveTrackingTest, ABadlyPlacedFaceWaitsUntilItIsWellPlaced) {
  const struct {
    const char* what;
    std::vector<FaceFeature> faces;
  } badly[] = {
      {"too low", one({160, 300})}, {"too far", one(kWellPlaced, 40)}, {"too near", one(kWellPlaced, 180)}};
  for (const auto& b : badly) {
    feed(3, b.faces);
    EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kIdle) << b.what;
  }
  // Present all along, the face goes on at its first well-placed detection.
  feed(1.0 / 15, one(kWellPlaced));
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kStabilizing);
}

// Gaps in the detections: shorter than 0.5 s the face is still there (and, while
// stabilizing, counts from its return); longer, it is lost.
TEST_F(LiveTrackingTest, GapsShorterAndLongerThanTheLimits) {
  struct Case {
    const char* what;
    int state;  // where the gap starts
    double gap;
    int after;  // state after the gap and one detection of the face
    QStringList notes;
  };
  const Case cases[] = {
      {"stabilizing, 0.4 s", LiveTrackingStateMachine::kStabilizing, 0.4, LiveTrackingStateMachine::kStabilizing, {}},
      {"stabilizing, 0.6 s", LiveTrackingStateMachine::kStabilizing, 0.6, LiveTrackingStateMachine::kIdle, {"idle"}},
      {"live, 0.4 s", LiveTrackingStateMachine::kTransforming, 0.4, LiveTrackingStateMachine::kTransforming, {}},
      {"live, 0.6 s", LiveTrackingStateMachine::kTransforming, 0.6, LiveTrackingStateMachine::kIdle,
       {"lost message", "idle animated"}},
      {"recording, 2 s", LiveTrackingStateMachine::kRecording, 2.0, LiveTrackingStateMachine::kRecording, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.setStatus(LiveTrackingStateMachine::kIdle);
    machine_.setFaceIsFind(false);
    feed(1, kNone);
    if (c.state == LiveTrackingStateMachine::kStabilizing) {
      feed(1.6, one(kWellPlaced));
    } else {
      goLive();
      machine_.setStatus(c.state);
    }
    ASSERT_EQ(machine_.status(), c.state);
    notes_.notes.clear();
    feed(c.gap, kNone);
    feed(1.0 / 15, one(kWellPlaced));
    EXPECT_EQ(machine_.status(), c.after);
    EXPECT_EQ(notes_.notes, c.notes);
  }
}

TEST_F(LiveTrackingTest, AFaceBackAfterAShortGapIsValidatedFromItsReturn) {
  feed(1.6, one(kWellPlaced));
  ASSERT_EQ(machine_.status(), LiveTrackingStateMachine::kStabilizing);
  feed(0.4, kNone);
  const double back = clock_.now() + 1.0 / 15;
  feed(1.0 / 15, one(kWellPlaced));
  EXPECT_NEAR(machine_.timeFaceFound(), back, 1e-9);
  feed(1.4, one(kWellPlaced));
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kStabilizing);
  feed(0.2, one(kWellPlaced));
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kValidating);
}

TEST_F(LiveTrackingTest, StabilizedLongEnoughIsValidatedEvenWhileTheFaceIsAway) {
  feed(1.6, one(kWellPlaced));
  feed(1.2, one(kWellPlaced));
  feed(0.4, kNone);  // 1.6 s after stabilizing began, the face away for 0.4 s
  EXPECT_EQ(machine_.status(), LiveTrackingStateMachine::kValidating);
}

// A moving face leaves the deformation where it is; resting somewhere new, it is
// re-anchored there and the tick glides the session's points after it.
TEST_F(LiveTrackingTest, TheDeformationFollowsTheFaceOnceItRests) {
  goLive();
  const FaceInfos anchor = machine_.transformFaceInfos();
  // Moving 6 points a detection (over the 4.48 limit) far away from the anchor.
  for (int i = 1; i <= 10; ++i) feed(1.0 / 15, one({160.0f + 6.0f * float(i), 240}));
  EXPECT_EQ(machine_.transformFaceInfos().mouthPosition(), anchor.mouthPosition()) << "not followed while moving";
  // Now 4 points a detection (resting by the rule): 64 points from the anchor.
  feed(1.0 / 15, one({224, 240}));
  EXPECT_EQ(machine_.transformFaceInfos().mouthPosition(), PointF(224, 320)) << "re-anchored where it rests";
  // The tick glides the session's points there within 0.3 s.
  for (int i = 0; i < 30; ++i) {
    clock_.advance(1.0 / 60);
    machine_.updateSmoothedFace();
  }
  EXPECT_EQ(ChoicesManager::sharedManager().mouthPos(), PointF(224, 320));
  // Small moves around a new anchor stay under the travel limit: no re-anchoring.
  feed(1.0 / 15, one({226, 240}));
  feed(1.0 / 15, one({228, 240}));
  EXPECT_EQ(machine_.transformFaceInfos().mouthPosition(), PointF(224, 320));
  // A face that grows (comes nearer) by more than 16 pixels is re-anchored too.
  feed(1.0 / 15, one({228, 240}, 125));
  feed(1.0 / 15, one({228, 240}, 128));
  EXPECT_EQ(LiveFaceGeometry::eyeDistanceOf(machine_.transformFaceInfos()), 128);
}

TEST_F(LiveTrackingTest, TheTickWritesTheSessionPointsOnlyWhileLive) {
  const auto tick = [this](double seconds) {
    for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
      clock_.advance(1.0 / 60);
      machine_.updateSmoothedFace();
    }
  };
  ChoicesManager& session = ChoicesManager::sharedManager();
  feed(1.6, one(kWellPlaced));
  feed(1.0 / 15, one(kWellPlaced));
  clock_.advance(1.0 / 60);
  ASSERT_NE(machine_.updateSmoothedFace(), nullptr) << "the stabilize markers follow it";
  EXPECT_TRUE(session.eyeLPos().isZero()) << "stabilizing writes nothing";
  feed(1.6, one(kWellPlaced));
  ASSERT_EQ(machine_.status(), LiveTrackingStateMachine::kValidating);
  tick(0.5);
  EXPECT_TRUE(session.eyeLPos().isZero()) << "validating writes nothing";

  machine_.setStatus(LiveTrackingStateMachine::kTransforming);
  machine_.placeDeformationOnCurrentFace();
  EXPECT_EQ(session.eyeLPos(), PointF(105, 200));
  EXPECT_EQ(session.eyeRPos(), PointF(215, 200));
  EXPECT_EQ(session.mouthPos(), PointF(160, 320));
  FaceInfos moved;
  moved.setLeftEyePosition({125, 210});
  moved.setRightEyePosition({235, 210});
  moved.setMouthPosition({180, 330});
  machine_.updateTransformationWithInfos(moved);
  tick(0.5);
  EXPECT_EQ(session.eyeLPos(), PointF(125, 210));
  EXPECT_EQ(session.mouthPos(), PointF(180, 330));

  machine_.setStatus(LiveTrackingStateMachine::kPlayer);
  moved.setMouthPosition({10, 10});
  machine_.updateTransformationWithInfos(moved);
  tick(0.5);
  EXPECT_EQ(session.mouthPos(), PointF(180, 330)) << "the player writes nothing";
}

// On a tablet the view is drawn at half its points: the records are in those pixels.
TEST_F(LiveTrackingTest, RecordsAreInRenderedPixels) {
  use("tablet");
  machine_.setViewFrame({SizeF(768, 1024), 0.5f});
  FaceFeature f;
  f.leftEyePosition = PointF(400, 140);
  f.rightEyePosition = PointF(400, 340);
  f.mouthPosition = PointF(600, 240);
  machine_.findFaces({f}, kBox);
  const FaceInfos& aff = machine_.currentFaceInfosAff();
  const FaceInfos& px = machine_.currentFaceInfos();
  EXPECT_EQ(px.leftEyePosition(), aff.leftEyePosition() * 0.5f);
  EXPECT_EQ(px.mouthPosition(), aff.mouthPosition() * 0.5f);
}

}  // namespace
