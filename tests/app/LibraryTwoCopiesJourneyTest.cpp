// Two copies of the program on one library, walked with real clicks: another copy
// (a second run of this test program) deletes the entry that this window's result
// screen shows. The next filter chosen here keeps what the screen shows as a new
// entry, listed in the library, instead of writing the gone entry's files again
// where no listing shows them.
#include <QDirIterator>
#include <QProcess>
#include <cstdio>

#include "PhotoRoadJourney.h"
#include "core/library/LibraryMetadata.h"

namespace {

// Set in the other copy: "documents folder|caches folder|entry to delete".
constexpr char kOtherCopyDeletes[] = "TARVEK_TEST_OTHER_COPY_DELETES";

using LibraryTwoCopiesJourney = PhotoRoadJourney;

TEST_F(LibraryTwoCopiesJourney, AnEntryAnotherCopyDeletedIsKeptAgainWithTheNextFilter) {
  if (qEnvironmentVariableIsSet(kOtherCopyDeletes)) {
    const QStringList what = qEnvironmentVariable(kOtherCopyDeletes).split('|');
    ASSERT_EQ(what.size(), 3);
    LibraryManager::sharedManager().setFolders(what[0], what[1]);
    const LibraryResult deleted = LibraryManager::sharedManager().deleteAllForName(what[2]);
    std::printf("%s\n", deleted.ok() ? "deleted" : qPrintable(deleted.error));
    return;
  }
  LibraryManager& library = LibraryManager::sharedManager();
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  const QString gone = result->photoName();
  ASSERT_FALSE(gone.isEmpty());
  ASSERT_EQ(library.getPhotosList(), QStringList{gone + ".png"});

  QProcess other;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kOtherCopyDeletes, QStringList{library.documentsFolder(), library.cachesFolder(), gone}.join('|'));
  other.setProcessEnvironment(environment);
  other.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=LibraryTwoCopiesJourney.AnEntryAnotherCopyDeletedIsKeptAgainWithTheNextFilter"});
  ASSERT_TRUE(other.waitForFinished(-1));
  ASSERT_TRUE(other.readAllStandardOutput().contains("deleted")) << other.readAllStandardError().toStdString();
  ASSERT_TRUE(library.getPhotosList().isEmpty());

  // This copy still shows the entry; its next filter is kept, as a new entry.
  chooseFilter(result, 1);
  EXPECT_EQ(alertInFront(), "");
  const QString kept = result->photoName();
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_NE(kept, gone);
  EXPECT_EQ(library.getPhotosList(), QStringList{kept + ".png"});
  EXPECT_EQ(ChoicesManager::sharedManager().photoName(), kept);
  const std::optional<QVariantMap> metadata = library.getMetadataForName(kept);
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(LibraryMetadata::filterId(*metadata), 1);
  EXPECT_TRUE(result->previewShowsResult());
  EXPECT_EQ(library.getOldPhotoForName(kept).bitmap().size(), ChoicesManager::sharedManager().oldImage().bitmap().size());
  // Nothing of the deleted entry was written again.
  QStringList orphans;
  QDirIterator it(library.documentsFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    if (it.next().contains(gone)) orphans << it.filePath();
  EXPECT_TRUE(orphans.isEmpty()) << orphans.join(", ").toStdString();
}

}  // namespace
