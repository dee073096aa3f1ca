// The result screen's promotion hooks with a scripted piece: a special ad is
// prepared when an entry opens, and the home button shows it when it is ready, or
// cancels it and goes home when it is not.
#include "core/screens/ResultPromotionHooks.h"
#include "platform/ui/RealInput.h"
#include "screens/ResultScreenTestSupport.h"

namespace {

// What the test scripts and hears; it outlives the screens and their pieces.
struct Script {
  bool ready = false;
  std::shared_ptr<ViewController> ad;
  int prepared = 0;
  int cancelled = 0;
};

struct ScriptedPiece : ResultPromotionHooks::Piece {
  explicit ScriptedPiece(Script* script) : script_(script) {}
  View* makeAdBanner() override { return nullptr; }
  void prepareSpecialAd() override { ++script_->prepared; }
  bool specialAdIsAvailable() const override { return script_->ready; }
  std::shared_ptr<ViewController> takeSpecialAd() override { return std::move(script_->ad); }
  void cancelSpecialAd() override { ++script_->cancelled; }
  Script* script_;
};

class ResultPromotionHooksTest : public ResultScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ResultScreenTest::SetUp();
    ResultPromotionHooks::setPieceMaker(
        [this](KelvoResultViewController*) { return std::make_unique<ScriptedPiece>(&script_); });
  }
  void TearDown() override {
    ResultPromotionHooks::setPieceMaker({});
    ResultScreenTest::TearDown();
  }
  Script script_;
};

TEST_P(ResultPromotionHooksTest, HomeShowsTheSpecialAdOnlyWhenItIsReady) {
  const bool ready = GetParam();
  auto result = push(false, savedEntry(qRgb(10, 200, 10)));
  EXPECT_EQ(script_.prepared, 1);
  script_.ready = ready;
  auto ad = screen("special ad");
  script_.ad = ad;
  clock_.advance(KelvoResultViewController::kBarsAfterResult + 1.0);
  ASSERT_TRUE(RealInput::wholeWithinReach(result->startOverButton()));
  RealInput::click(result->startOverButton());
  clock_.advance(1.0);
  EXPECT_EQ(nav_->topViewController(), ready ? static_cast<ViewController*>(ad.get()) : nav_->viewControllers().front().get());
  EXPECT_EQ(nav_->viewControllers().size(), ready ? 2u : 1u);
  EXPECT_EQ(script_.cancelled, ready ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(SpecialAd, ResultPromotionHooksTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ready" : "notReady"; });

}  // namespace
