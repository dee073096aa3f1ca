// Deleting the result screen's entry: only once its store has ended, every file of
// the entry goes and the screen leaves for home; a deletion confirmed while a store
// runs waits for it.
#include <future>

#include "platform/AtomicFile.h"
#include "platform/ui/RealInput.h"
#include "screens/ResultScreenTestSupport.h"

namespace {

// Every file left in the library's folders.
QStringList filesUnder(std::initializer_list<QString> roots) {
  QStringList left;
  for (const QString& root : roots) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next();
  }
  return left;
}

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

  const QStringList left = filesUnder({temp_.filePath("docs"), temp_.filePath("caches")});
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

}  // namespace

namespace {

// Holds the library's writes until the test lets them go, as a slow disk would.
class HeldWrites {
 public:
  HeldWrites() {
    std::shared_future<void> gate = open_.get_future().share();
    AtomicFile::setFaultInjector([gate](AtomicFile::Step step, const QString&) {
      if (step == AtomicFile::Step::Write) gate.wait();
      return AtomicFile::Fault::None;
    });
  }
  ~HeldWrites() {
    release();
    LibraryManager::sharedManager().waitUntilIdle();
    AtomicFile::setFaultInjector(nullptr);
  }
  void release() {
    if (!released_) open_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> open_;
  bool released_ = false;
};

TEST_F(ResultScreenTest, ADeletionConfirmedWhileTheEntryIsStoredWaitsForTheStoreThenHappens) {
  const QString name = savedEntry(qRgb(10, 200, 10));
  LibraryManager& library = LibraryManager::sharedManager();
  ASSERT_TRUE(plain(qRgb(0, 0, 250)).save(library.getCachesPathForImageName(name, 2), "PNG"));
  auto result = push(false, name);
  clock_.advance(KelvoResultViewController::kBarsAfterResult + 1.0);
  RealInput::click(result->deleteButton());
  clock_.advance(0.5);
  auto* sheet = overlay<ActionSheet>();
  ASSERT_NE(sheet, nullptr);

  // Meanwhile a store of the entry begins (a filter's cached picture) and takes its time.
  HeldWrites slowDisk;
  result->didSelectFilterWithId(2);
  ASSERT_TRUE(result->isStoring());
  RealInput::click(sheet->buttonAtIndex(sheet->destructiveButtonIndex()));
  clock_.advance(1.0);
  EXPECT_EQ(nav_->viewControllers().size(), 2u) << "deleted while the entry was being written";

  slowDisk.release();
  settle();
  clock_.advance(1.0);
  EXPECT_TRUE(library.getPhotosList().isEmpty()) << "the confirmed deletion was dropped";
  const QStringList left = filesUnder({temp_.filePath("docs"), temp_.filePath("caches")});
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

}  // namespace
