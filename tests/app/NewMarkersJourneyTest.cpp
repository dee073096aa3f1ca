// An entry that lost its markers after a filter was tried on it, walked with real
// clicks: reopened from the library, sent back to the markers by the filters button,
// given new markers. The result screen that follows computes the result with the new
// markers (the cached picture of before was made with the old ones), its curtain
// lifts and it takes clicks again; the entry keeps the new result and markers.
#include <QFile>

#include "PhotoRoadJourney.h"

namespace {

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(PhotoRoadJourney, NewMarkersOnAnEntryThatLostItsOwnGiveANewResult) {
  ResultViewController* first = walkToAResult();
  ASSERT_NE(first, nullptr);
  LibraryManager& library = LibraryManager::sharedManager();
  const QString name = first->photoName();
  ASSERT_FALSE(name.isEmpty());

  // A filter, so that the main result goes to the filter cache.
  click(first->filtersButton());
  step(0.7);
  KelvoFiltersIcon* tripleChin = icon(first, 1);
  ASSERT_NE(tripleChin, nullptr);
  click(tripleChin);
  ASSERT_TRUE(serveUntil([&] { return !tripleChin->activity(); }));
  ASSERT_TRUE(serveUntil([&] { return !first->isStoring(); }));
  library.waitUntilIdle();
  const QString cached = library.getCachesPathForImageName(name, 0);
  ASSERT_TRUE(QFile::exists(cached));
  const QByteArray cachedBefore = bytesOf(cached);
  const QByteArray resultBefore = bytesOf(library.getOldPathForName(name));

  // The markers are lost; the user goes home and opens the entry again.
  ASSERT_TRUE(QFile::remove(library.getMetadataPathForName(name)));
  step(KelvoResultViewController::kBarsAfterResult + 1.0);
  click(first->startOverButton());
  step(1.0);
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  ResultViewController* reopened = reopenNewestEntry(home);
  ASSERT_NE(reopened, nullptr);

  // Filters ask for markers first; OK leads to the markers screen.
  click(reopened->filtersButton());
  step(0.5);
  AlertView* needed = alertTitled("filters no markers title");
  ASSERT_NE(needed, nullptr);
  click(needed->buttonAtIndex(needed->cancelButtonIndex()));
  ASSERT_TRUE(serveUntil([&] {
    step(0.05);
    return top<MarksViewController>() != nullptr;
  }));
  auto* marks = top<MarksViewController>();
  step(1.0);

  // The mouth a little lower than before, then validate.
  Pointer* mouth = marks->pointerMouth();
  ASSERT_NE(mouth, nullptr);
  const QPoint from = centreInWindow(mouth);
  press(window(), from);
  moveTo(window(), from + QPoint(0, 8));
  step(0.1);
  moveTo(window(), from + QPoint(0, 16));
  step(0.1);
  release(window(), from + QPoint(0, 16));
  step(0.5);
  click(marks->validButton());
  step(0.5);
  auto* rerun = top<ResultViewController>();
  ASSERT_NE(rerun, nullptr);
  // The curtain itself, not the screen's hold on it: that goes as soon as the result
  // comes, which a loaded machine may have reached already while the test stepped.
  QPointer<Rideau> curtain = rerun->view()->findChild<Rideau*>();
  ASSERT_TRUE(curtain);
  shoot("new-markers-curtain");

  // The new result comes; the curtain leaves and the screen answers clicks again.
  ASSERT_TRUE(serveUntil([&] {
    step(0.05);
    return rerun->view()->userInteractionEnabled();
  })) << "the curtain never lifts";
  step(KelvoResultViewController::kCurtainMinimum + KelvoResultViewController::kCurtainSlide + 0.5);
  EXPECT_FALSE(curtain);
  step(KelvoResultViewController::kBarsAfterResult);
  ASSERT_TRUE(serveUntil([&] { return !rerun->isStoring(); }));
  shoot("new-markers-result");
  const bool barsBefore = barsShown(rerun);
  clickAt(window(), centreInWindow(rerun->preview()));
  step(0.7);
  EXPECT_NE(barsShown(rerun), barsBefore) << "the photo takes no click";

  // The entry holds the new result and markers; the pictures cached with the old
  // markers are gone.
  library.waitUntilIdle();
  const QByteArray resultAfter = bytesOf(library.getOldPathForName(name));
  EXPECT_FALSE(resultAfter.isEmpty());
  EXPECT_NE(resultAfter, cachedBefore) << "the entry got the picture cached with the old markers";
  EXPECT_NE(resultAfter, resultBefore);
  EXPECT_FALSE(QFile::exists(cached));
  EXPECT_TRUE(library.getMetadataForName(name).has_value());
}

}  // namespace
