// Deleting the result screen's entry: only once its store has ended, every file of
// the entry goes and the screen leaves for home.
#include "screens/ResultScreenTestSupport.h"

namespace {

TEST_F(ResultScreenTest, DeleteWaitsForTheStoreThenRemovesEveryFileAndGoesHome) {
  auto result = push(true);
  result->kelvoTransformationDidFinish(finished(ChoicesManager::sharedManager().originalImage()).get());
  EXPECT_FALSE(result->deleteButton()->isEnabled());
  EXPECT_FALSE(result->startOverButton()->isEnabled());
  settle();
  ASSERT_TRUE(result->deleteButton()->isEnabled());
  const QString name = result->photoName();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_EQ(ChoicesManager::sharedManager().photoName(), name);
  LibraryManager& library = LibraryManager::sharedManager();
  ASSERT_TRUE(plain(qRgb(1, 2, 3)).save(library.getCachesPathForImageName(name, 1), "PNG"));

  result->deleteAll();
  auto* sheet = overlay<ActionSheet>();
  ASSERT_NE(sheet, nullptr);
  tap(sheet->buttonAtIndex(sheet->destructiveButtonIndex()));
  clock_.advance(1.0);

  QStringList left;
  for (const QString& root : {temp_.filePath("docs"), temp_.filePath("caches")}) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next();
  }
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

}  // namespace
