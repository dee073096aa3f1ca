// The filters strip under the result screen's bottom bar, moved with the mouse on
// the filters button as a person drags it: it changes state only past 30 points,
// settles open or closed when the button is let go, and the release that ends a
// drag is not also a tap on the button.
#include "platform/ui/RealInput.h"
#include "screens/ResultScreenTestSupport.h"

namespace {

struct Drag {
  bool startOpen;
  int dy;  // points, up is negative
  bool endsOpen;
};

void PrintTo(const Drag& d, std::ostream* os) {
  *os << (d.startOpen ? "open" : "closed") << ", dragged " << d.dy << " pt";
}

class FiltersStripSliderTest : public ResultScreenTest, public ::testing::WithParamInterface<Drag> {};

TEST_P(FiltersStripSliderTest, ADragSettlesTheStripOnlyPastThirtyPoints) {
  const Drag drag = GetParam();
  auto result = push(false, savedEntry(qRgb(10, 200, 10)), false, [](ScriptedResult& r) { r.setUseFilter(true); });
  clock_.advance(KelvoResultViewController::kBarsAfterResult + 1.0);
  ASSERT_TRUE(result->barsVisible());
  if (drag.startOpen) {
    result->openFilters();
    clock_.advance(1.0);
  }
  ImageButton* button = result->filtersButton();
  ASSERT_TRUE(RealInput::wholeWithinReach(button));
  QWidget* window = button->window();
  const QPoint from = RealInput::centreInWindow(button);
  RealInput::press(window, from);
  for (int step = 1; step <= 4; ++step) RealInput::moveTo(window, from + QPoint(0, drag.dy * step / 4));
  RealInput::release(window, from + QPoint(0, drag.dy));
  clock_.advance(1.0);

  ASSERT_NE(result->filtersView(), nullptr);
  EXPECT_EQ(result->filtersViewIsOpen(), drag.endsOpen);
  const float settled = result->bottomBar()->presentedFrame().y();
  const float height = DeviceProfile::current().screenBounds.height;
  const float open = height - result->bottomBar()->frame().height();
  EXPECT_FLOAT_EQ(settled, drag.endsOpen ? open : open + result->filtersView()->frame().height());
  // The release was the drag's end, not a tap: the entry has no markers, so a tap
  // would have put up the no-markers alert.
  EXPECT_EQ(window->findChildren<AlertView*>().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drags, FiltersStripSliderTest,
                         ::testing::Values(Drag{false, -20, false}, Drag{false, -40, true}, Drag{true, 31, false},
                                           Drag{true, 20, true}),
                         [](const ::testing::TestParamInfo<Drag>& info) {
                           return std::string(info.param.startOpen ? "open" : "closed") + "_by_" +
                                  std::to_string(std::abs(info.param.dy));
                         });

}  // namespace
