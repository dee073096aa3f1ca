/*
 * Tests for the library grid controller, run per device profile. makeGrid reads the library as it
 * stands, lays the grid out inside a host view and waits for the thumbnails. The tests then read
 * cells by index, or tap them through real mouse events, and check what each cell shows, where it
 * sits, and what a tap reports to the delegate. They also cover highlighting, a missing thumbnail,
 * and when newly saved entries appear. The fixture's grid_ is set by makeGrid, so cell and tapItem
 * are only usable after it.
 */
#include <QFile>
#include <QMouseEvent>

#include "platform/CaseNames.h"
#include "core/screens/LibraryGridViewCell.h"
#include "core/screens/LibraryGridViewController.h"
#include "core/screens/LibraryGridViewControllerDelegate.h"
#include "platform/ServeUntil.h"
#include "screens/LibraryGridTestSupport.h"

namespace {

// Keeps every name the grid reports, in order, so a test can compare the whole list at once.
struct TouchRecorder : LibraryGridViewControllerDelegate {
  void didTouchPhotoWithName(const QString& name) override { names << name; }
  QStringList names;
};

// Something set as delegate that does not hear touched photos.
struct Bystander : DelegateTarget {};

// Holds the controller and its host across a test. grid_ is empty until makeGrid runs.
class LibraryGridControllerTest : public LibraryGridTest {
 protected:
  // A grid as the home screen hosts it, tall enough to show every cell at once.
  LibraryGridViewController& makeGrid(float width, float height = 3000.0f) {
    grid_ = std::make_shared<LibraryGridViewController>();
    host_ = std::make_unique<View>(RectF(0, 0, width + 20, height), nullptr);
    host_->addSubview(grid_->view());
    grid_->view()->setFrame(RectF(6, 0, width, height));
    // Reads the library now. Entries saved after this call stay out of the grid until the next
    // update, as the last test shows.
    grid_->update();
    // The thumbnails are decoded on the cache's thread.
    EXPECT_TRUE(serveUntil([&] { return grid_->thumbnailsWaiting() == 0; }));
    return *grid_;
  }
  // Returns null for an item without a cell. The 3000-point default height in makeGrid keeps every
  // item's cell present, so the tests can assert non-null.
  LibraryGridViewCell* cell(int index) {
    return static_cast<LibraryGridViewCell*>(grid_->gridView()->cellForItemAtIndex(index));
  }
  // A tap on the middle of an item's cell, as the user gives it.
  void tapItem(int index) {
    GridView* g = grid_->gridView();
    const RectF f = cell(index)->frame();
    const QPointF p(f.midX(), f.midY());
    // Press and release at the same point, with the left button down only on the press, as one
    // tap.
    QMouseEvent press(QEvent::MouseButtonPress, p, g->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers synchronously, so any delegate call has already happened when tapItem
    // returns.
    QApplication::sendEvent(g, &press);
    QApplication::sendEvent(g, &release);
  }
  // The host holds the grid's view as a subview, and it is released before the controller and
  // before the base fixture's own teardown.
  void TearDown() override {
    host_.reset();
    grid_.reset();
    LibraryGridTest::TearDown();
  }

  std::shared_ptr<LibraryGridViewController> grid_;
  std::unique_ptr<View> host_;
};

struct ContentCase {
  const char* profile;
  int entries;
  int items;
  std::vector<int> placeholders;  // picture numbers of the leading placeholder cells
};

// Gives each parameter set a readable label in gtest's failure output.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.profile << ", " << c.entries << " entries"; }

class LibraryGridContentTest : public LibraryGridControllerTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LibraryGridContentTest, PlaceholdersComeFirstThenOriginalAndResultOfEachEntryOldestFirst) {
  const ContentCase& c = GetParam();
  useProfile(c.profile);
  addEntries(c.entries);
  // The same widths as the phone and tablet layout cases below.
  auto& grid = makeGrid(DeviceProfile::current().isTablet() ? 324.0f : 244.0f);
  ASSERT_EQ(grid.numPhotos(), c.entries);
  ASSERT_EQ(grid.gridView()->numberOfItems(), c.items);
  const int p = static_cast<int>(c.placeholders.size());
  // Example: phone with one entry gives 4 items and placeholders {3, 4}, so p = 2. Items 0 and 1
  // are disabled placeholders with red near 90 and 120. Item 2 (entry 0, even) expects red 10 and
  // item 3 expects 11.
  for (int i = 0; i < c.items; ++i) {
    SCOPED_TRACE(i);
    LibraryGridViewCell* shown = cell(i);
    ASSERT_NE(shown, nullptr);
    if (i < p) {
      EXPECT_FALSE(shown->enabled());
      EXPECT_NEAR(redOf(shown->image()), 30 * c.placeholders[i], 4);
    } else {
      // Two cells per entry after the placeholders, original first. p is even in every case, so an
      // even i is always an original.
      const int entry = (i - p) / 2;
      EXPECT_TRUE(shown->enabled());
      EXPECT_EQ(redOf(shown->image()), (i % 2 == 0 ? 10 : 11) + 2 * entry);
    }
  }
}

// Items are the device's minimum (4 on phone, 6 on tablet) or two per entry, whichever is larger.
// Photo cells take the first slots, so the placeholders keep the later picture numbers: a tablet
// with one entry leaves {3, 4, 5, 6}.
INSTANTIATE_TEST_SUITE_P(
    Devices, LibraryGridContentTest,
    ::testing::Values(ContentCase{"phone", 0, 4, {1, 2, 3, 4}}, ContentCase{"phone", 1, 4, {3, 4}},
                      ContentCase{"phone", 2, 4, {}}, ContentCase{"phone", 3, 6, {}},
                      ContentCase{"tablet", 0, 6, {1, 2, 3, 4, 5, 6}}, ContentCase{"tablet", 1, 6, {3, 4, 5, 6}},
                      ContentCase{"tablet", 2, 6, {5, 6}}, ContentCase{"tablet", 3, 6, {}},
                      ContentCase{"tablet-1x", 4, 8, {}}),
    namedBy([](const ContentCase& c) { return describe(c.profile, c.entries, "entries"); }));

struct LayoutCase {
  const char* profile;
  float gridWidth;
  SizeF slot;
  float topInset;
  // Expected frames, in content points, of items 0, 1 and 2.
  RectF cells[3];
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.profile; }

class LibraryGridLayoutTest : public LibraryGridControllerTest, public ::testing::WithParamInterface<LayoutCase> {};

// Worked phone case: 244 / 2 gives 122-wide slots, 175 tall. A cell is 110 x 165, 6 in from its
// slot's left and at its top, so the second column starts at 122 + 6 = 128 and the second row at
// 175. On the tablet, 324 / 2 = 162 gives 150-wide cells at 6 and 168.
TEST_P(LibraryGridLayoutTest, CellsSitAtTheTopOfTheirSlotsTwoAcross) {
  const LayoutCase& c = GetParam();
  useProfile(c.profile);
  auto& grid = makeGrid(c.gridWidth);
  GridView* g = grid.gridView();
  EXPECT_EQ(g->gridCellSize(), c.slot);
  EXPECT_EQ(g->contentInset().top, c.topInset);
  EXPECT_EQ(g->contentOffset(), PointF(0, -c.topInset));
  EXPECT_FALSE(g->showsVerticalScrollIndicator());
  EXPECT_FALSE(g->isOpaque());
  for (int i = 0; i < 3; ++i) {
    const RectF f = cell(i)->frame();
    // The initial offset is (0, -topInset). Adding it gives the frame compared with the case's
    // content points.
    EXPECT_EQ(RectF(f.origin + g->contentOffset(), f.size), c.cells[i]) << "item " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LibraryGridLayoutTest,
    ::testing::Values(LayoutCase{"phone", 244.0f, {122, 175}, 12.0f, {{6, 0, 110, 165}, {128, 0, 110, 165}, {6, 175, 110, 165}}},
                      LayoutCase{"phone-tall", 244.0f, {122, 175}, 12.0f, {{6, 0, 110, 165}, {128, 0, 110, 165}, {6, 175, 110, 165}}},
                      LayoutCase{"tablet", 324.0f, {162, 212}, 10.0f, {{6, 0, 150, 200}, {168, 0, 150, 200}, {6, 212, 150, 200}}}),
    namedBy([](const LayoutCase& c) { return std::string(c.profile); }));

// minimumCellCount is static, and it changes with the profile active when a controller is built.
TEST_F(LibraryGridControllerTest, MinimumCellCountFollowsTheDeviceOfTheLastController) {
  useProfile("tablet");
  LibraryGridViewController tablet;
  EXPECT_EQ(LibraryGridViewController::minimumCellCount(), 6);
  useProfile("phone-1x");
  LibraryGridViewController phone;
  EXPECT_EQ(LibraryGridViewController::minimumCellCount(), 4);
}

// With two entries the items are: 0 and 1, original and result of names[0]; 2 and 3, original and
// result of names[1]. Tapping 3 reports the newer entry, marks it not original and leaves no item
// selected.
TEST_F(LibraryGridControllerTest, TouchingAResultCellSendsTheNewerEntryAsNotOriginal) {
  const QStringList names = addEntries(2);
  auto& grid = makeGrid(244.0f);
  TouchRecorder recorder;
  grid.setDelegate(&recorder);
  tapItem(3);
  EXPECT_EQ(recorder.names, QStringList{names[1]});
  EXPECT_FALSE(grid.isOriginal());
  EXPECT_EQ(grid.gridView()->indexOfSelectedItem(), -1);
  tapItem(0);
  EXPECT_EQ(recorder.names.last(), names[0]);
  EXPECT_TRUE(grid.isOriginal());
}

// One entry on a phone puts placeholders at items 0 and 1, so neither tap reports anything.
TEST_F(LibraryGridControllerTest, PlaceholdersAndDelegatesThatDoNotListenGetNothing) {
  addEntry();
  auto& grid = makeGrid(244.0f);
  TouchRecorder recorder;
  grid.setDelegate(&recorder);
  tapItem(0);  // a placeholder
  tapItem(1);
  EXPECT_TRUE(recorder.names.isEmpty());

  Bystander bystander;
  // Bystander is not a LibraryGridViewControllerDelegate. Tapping result item 3 would otherwise
  // clear isOriginal, so it staying true shows that the tap was ignored.
  grid.setDelegate(&bystander);
  grid.setIsOriginal(true);
  tapItem(3);
  EXPECT_TRUE(grid.isOriginal());
  EXPECT_TRUE(recorder.names.isEmpty());
}

TEST_F(LibraryGridControllerTest, OnlyPhotoCellsDimWhileHighlighted) {
  addEntry();
  makeGrid(244.0f);
  // Item 0 is a placeholder: it refuses the highlight and keeps full alpha, while photo item 2
  // dims to half.
  cell(0)->setHighlighted(true, false);
  EXPECT_EQ(cell(0)->imageView()->alpha(), 1.0f);
  EXPECT_FALSE(cell(0)->isHighlighted());
  cell(2)->setHighlighted(true, true);
  EXPECT_EQ(cell(2)->imageView()->alpha(), 0.5f);
  cell(2)->setHighlighted(false, false);
  EXPECT_EQ(cell(2)->imageView()->alpha(), 1.0f);
  EXPECT_EQ(cell(0)->imageView()->backgroundColor(), QColor::fromRgbF(0.8f, 0.8f, 0.8f));
  EXPECT_EQ(cell(2)->imageView()->backgroundColor(), QColor(Qt::black));
}

TEST_F(LibraryGridControllerTest, AMissingThumbnailLeavesAnEmptyCellThatStillOpensItsEntry) {
  const QString name = addEntry();
  // Only the "-old" thumbnail is removed, and it is item 3, the result cell, that comes up empty
  // yet stays tappable.
  ASSERT_TRUE(QFile::remove(tmp_.filePath("data/thumbnail/" + name + "-old.png")));
  auto& grid = makeGrid(244.0f);
  TouchRecorder recorder;
  grid.setDelegate(&recorder);
  EXPECT_TRUE(cell(3)->image().isNull());
  EXPECT_TRUE(cell(3)->enabled());
  tapItem(3);
  EXPECT_EQ(recorder.names, QStringList{name});
}

TEST_F(LibraryGridControllerTest, EntriesSavedAfterAnUpdateShowOnlyAfterTheNext) {
  // Built on an empty library: only the 4 phone placeholders.
  auto& grid = makeGrid(244.0f);
  addEntries(3);
  EXPECT_EQ(grid.gridView()->numberOfItems(), 4);
  EXPECT_EQ(grid.numPhotos(), 0);
  grid.update();
  EXPECT_EQ(grid.gridView()->numberOfItems(), 6);
  // Six items make three rows of 175-point slots.
  EXPECT_EQ(grid.gridView()->contentSize().height, 3 * 175.0f);
}

}  // namespace
