// The result screen's stores into the library, without the screen: how the stores
// of one filter change are counted, what an entry that was just given markers keeps,
// and a refused result that is said even once the screen has gone, then kept as a
// new entry with the next filter.
#include <cerrno>

#include "core/library/LibraryMetadata.h"
#include "core/screens/ResultKeeper.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "screens/ResultScreenTestSupport.h"

namespace {

class ResultKeeperTest : public ResultScreenTest {
 protected:
  void SetUp() override {
    ResultScreenTest::SetUp();
    showStack(screen("home"));  // the window the failures are said over
  }
  void TearDown() override {
    AtomicFile::setFaultInjector(nullptr);
    ResultScreenTest::TearDown();
  }
  static void failWrites() {
    AtomicFile::setFaultInjector([](AtomicFile::Step step, const QString&) {
      return step == AtomicFile::Step::Write ? AtomicFile::Fault::NoSpace : AtomicFile::Fault::None;
    });
  }
  QStringList alertsSaid() const {
    QStringList said;
    for (AlertView* alert : window_->findChildren<AlertView*>()) said << alert->title() + ": " + alert->message();
    return said;
  }
};

struct Signals {
  explicit Signals(ResultKeeper* keeper) {
    QObject::connect(keeper, &ResultKeeper::storingStarted, [this] { ++started; });
    QObject::connect(keeper, &ResultKeeper::storingEnded, [this] { ++ended; });
    QObject::connect(keeper, &ResultKeeper::newEntryStoreEnded, [this] { ++newEntries; });
  }
  int started = 0;
  int ended = 0;
  int newEntries = 0;
};

TEST_F(ResultKeeperTest, AFilterOnAnEntryGivenMarkersEndsOnceBothStoresHaveReported) {
  LibraryManager& library = LibraryManager::sharedManager();
  const QString name = library.saveNewPhotoWithNormal(ChoicesManager::sharedManager().originalImage(),
                                                      Image(plain(qRgb(10, 200, 10))));
  ASSERT_FALSE(name.isEmpty());
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const PointF eye = choices.eyeLPos();
  ASSERT_TRUE(library.loadCurrentChoiceManagerWithName(name));
  ASSERT_FALSE(choices.haveMetadata());
  // The markers just placed, and the filter's result.
  choices.setEyeLPos(eye);
  choices.setEyeRPos(PointF(44, 30));
  choices.setFilterId(1);
  choices.setOldImage(Image(plain(qRgb(0, 0, 250))));

  ResultKeeper keeper;
  Signals heard(&keeper);
  keeper.setPhotoName(name);
  keeper.storeFilterResult();
  EXPECT_TRUE(keeper.isStoring());
  EXPECT_EQ(heard.started, 2);  // the markers, then the result
  settle();
  EXPECT_FALSE(keeper.isStoring());
  EXPECT_EQ(heard.ended, 1);
  EXPECT_EQ(heard.newEntries, 0);
  EXPECT_TRUE(alertsSaid().isEmpty()) << alertsSaid().join("; ").toStdString();
  EXPECT_TRUE(choices.haveMetadata());
  const std::optional<QVariantMap> metadata = library.getMetadataForName(name);
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(LibraryMetadata::filterId(*metadata), 1);
  EXPECT_EQ(library.getOldPhotoForName(name).bitmap().pixel(5, 5), qRgb(0, 0, 250));
  // The result it replaced was made without these markers: not kept as a filter.
  EXPECT_FALSE(QFileInfo::exists(library.getCachesPathForImageName(name, 0)));
}

TEST_F(ResultKeeperTest, ARefusedResultIsSaidOnceTheScreenHasGoneAndTheNextFilterBecomesANewEntry) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setOldImage(Image(plain(qRgb(10, 200, 10))));
  failWrites();
  {
    ResultKeeper left;
    left.storeNewResult();
  }
  settle();
  ASSERT_EQ(alertsSaid().size(), 1);
  EXPECT_TRUE(alertsSaid().first().startsWith(LocalizedTexts::text("library save failed title")));
  EXPECT_TRUE(alertsSaid().first().contains(FileError::plainWords(ENOSPC))) << alertsSaid().first().toStdString();

  ResultKeeper keeper;
  Signals heard(&keeper);
  keeper.storeNewResult();
  settle();
  EXPECT_TRUE(keeper.lastStoreFailed());
  EXPECT_TRUE(keeper.photoName().isEmpty());
  EXPECT_EQ(heard.newEntries, 1);
  EXPECT_TRUE(LibraryManager::sharedManager().getPhotosList().isEmpty());

  AtomicFile::setFaultInjector(nullptr);
  choices.setFilterId(2);
  choices.setOldImage(Image(plain(qRgb(0, 0, 250))));
  keeper.storeFilterResult();
  settle();
  EXPECT_FALSE(keeper.lastStoreFailed());
  ASSERT_FALSE(keeper.photoName().isEmpty());
  EXPECT_EQ(choices.photoName(), keeper.photoName());
  EXPECT_EQ(choices.filterId(), 2);
  EXPECT_EQ(heard.newEntries, 2);
  const std::optional<QVariantMap> metadata = LibraryManager::sharedManager().getMetadataForName(keeper.photoName());
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(LibraryMetadata::filterId(*metadata), 2);
}

}  // namespace
