// The baldness filter on a head under a cap, walked with real clicks: the admiral's
// portrait picked, its markers validated, Bald & Fat chosen in the filter strip, the
// ears and eyebrows it needs validated; the fattened picture comes, and an alert says
// in plain words that the cap kept the head from being made bald. Chosen again after
// another filter, the picture comes from the library's filter cache, and the alert
// says it again.
#include "PhotoRoadJourney.h"

namespace {

class BaldHatJourney : public PhotoRoadJourney {};

TEST_F(BaldHatJourney, ACapThatStopsTheBaldnessFilterIsSaid) {
  tools_.installed = {"dunmir"};  // the baldness product, whose filter this is
  sample_ = QDir(ResourceLoader::root()).filePath("sample/grace_hopper.jpg");
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  for (int i = 0; i < 100 && !barsShown(result); ++i) step(0.1);
  ASSERT_TRUE(barsShown(result));
  EXPECT_EQ(alertInFront(), "");

  click(result->filtersButton());
  step(0.7);
  // The strip slides up; the desktop's answer about the product may still be on its way.
  KelvoFiltersIcon* bald = icon(result, 5);
  ASSERT_NE(bald, nullptr);
  for (int i = 0; i < 100 && (bald->isLocked() || !wholeWithinReach(bald)); ++i) step(0.1);
  ASSERT_FALSE(bald->isLocked());
  ASSERT_TRUE(wholeWithinReach(bald));
  click(bald);
  step(1.0);

  // The filter needs the ears and eyebrows: the markers screen asks for them.
  auto* marks = top<MarksViewController>();
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->markersType(), QStringList({"ears", "eyebrows"}));
  ResultViewController* rerun = validate(marks);
  ASSERT_NE(rerun, nullptr);
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 5);
  EXPECT_TRUE(rerun->previewShowsResult());

  // Once the result shows, the alert says why the head is not bald.
  ASSERT_TRUE(serveUntil([&] { return alertTitled("bald hat title") != nullptr; })) << alertInFront();
  AlertView* alert = alertTitled("bald hat title");
  EXPECT_EQ(alert->message(), LocalizedTexts::text("bald hat text"));
  shoot("bald-hat");
  ASSERT_TRUE(wholeWithinReach(alert->buttonAtIndex(alert->cancelButtonIndex())));
  click(alert->buttonAtIndex(alert->cancelButtonIndex()));
  step(0.5);
  EXPECT_EQ(alertTitled("bald hat title"), nullptr);
  EXPECT_TRUE(rerun->previewShowsResult());

  // A filter chosen as a person chooses it: the bars, then the strip, then its icon.
  const auto choose = [&](ResultViewController* screen, int filterId) -> KelvoFiltersIcon* {
    if (!serveUntil([&] { return !screen->isStoring(); })) return nullptr;
    for (int i = 0; i < 100 && !barsShown(screen); ++i) step(0.1);
    if (!barsShown(screen)) {
      clickAt(window(), centreInWindow(screen->preview()));
      step(0.7);
    }
    if (!screen->filtersViewIsOpen()) {
      click(screen->filtersButton());
      step(0.7);
    }
    KelvoFiltersIcon* filter = icon(screen, filterId);
    for (int i = 0; filter && i < 100 && (filter->isLocked() || !wholeWithinReach(filter)); ++i) step(0.1);
    if (!filter || filter->isLocked() || !wholeWithinReach(filter)) return nullptr;
    click(filter);
    return filter;
  };
  // The triple chin is computed; the baldness's picture goes into the filter cache.
  KelvoFiltersIcon* chin = choose(rerun, 1);
  ASSERT_NE(chin, nullptr) << alertInFront();
  ASSERT_TRUE(serveUntil([&] { return !chin->activity(); }));
  ASSERT_TRUE(serveUntil([&] { return !rerun->isStoring(); }));
  step(KelvoResultViewController::kBarsAfterResult + 1.5);
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 1);
  EXPECT_EQ(alertTitled("bald hat title"), nullptr);

  // Home, and the entry opened again from the library.
  for (int i = 0; i < 100 && !barsShown(rerun); ++i) step(0.1);
  click(rerun->startOverButton());
  step(1.0);
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr) << alertInFront();
  ResultViewController* reopened = reopenNewestEntry(home);
  ASSERT_NE(reopened, nullptr);

  // Bald & Fat again, from the filter cache: no effect runs, and the alert says why
  // the head is not bald.
  const QString entry = ChoicesManager::sharedManager().photoName();
  ASSERT_TRUE(QFileInfo::exists(LibraryManager::sharedManager().getCachesPathForImageName(entry, 5)));
  ASSERT_NE(choose(reopened, 5), nullptr) << alertInFront();
  step(1.0);
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 5);
  ASSERT_TRUE(serveUntil([&] { return alertTitled("bald hat title") != nullptr; })) << alertInFront();
  EXPECT_EQ(alertTitled("bald hat title")->message(), LocalizedTexts::text("bald hat text"));
  shoot("bald-hat-cached");
}

}  // namespace
