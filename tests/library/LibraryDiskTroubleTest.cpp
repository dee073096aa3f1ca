// The library on a disk that fills up or turns read-only: every save, update and
// deletion it cannot carry out is reported with the reason in plain words, and the
// entries already there stay as they were, whole. With the disk back, the same
// calls go through. The disk is a real small tmpfs where the machine allows it
// (see DiskTrouble), else the failures are injected where the files are written.
#include "LibraryTestFixture.h"
#include "platform/LocalizedTexts.h"
#include "support/DiskTrouble.h"

namespace {

using LibraryDiskTroubleTest = LibraryTest;

TEST_F(LibraryDiskTroubleTest, AFullOrReadOnlyDiskIsReportedInPlainWordsAndKeepsEntriesWhole) {
  if (DiskTrouble::rerunInPrivateMounts()) return;
  DiskTrouble disk(d_);
  struct Case {
    const char* what;
    void (DiskTrouble::*trouble)();
    const char* words;     // the string table's reason
    bool deleteRefused;    // a full disk still lets files go
  };
  const Case cases[] = {
      {"a full disk", &DiskTrouble::fill, "file error disk full", false},
      {"a read-only disk", &DiskTrouble::makeReadOnly, "file error read only", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepareSession(Qt::red, Qt::blue);
    now_ += 1;
    const LibraryResult kept = save();
    ASSERT_TRUE(kept.ok()) << kept.error.toStdString();
    // The library's files (the filler that takes the room lies beside them).
    const auto libraryFiles = [this] {
      QMap<QString, QByteArray> files;
      for (const char* folder : {"/original", "/old", "/thumbnail", "/metadata"}) files.insert(snapshotOf(d_ + folder));
      return files;
    };
    const auto before = libraryFiles();
    (disk.*c.trouble)();
    const QString words = LocalizedTexts::text(c.words);
    ASSERT_FALSE(words.isEmpty());

    now_ += 1;
    const LibraryResult saved = save();
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.name.isEmpty());
    EXPECT_EQ(saved.reason, words) << saved.error.toStdString();

    session().setPhotoName(kept.name);
    session().setFilterId(1);
    session().setOldImage(solid(Qt::green));
    const LibraryResult updated = update(true);
    EXPECT_FALSE(updated.ok());
    EXPECT_EQ(updated.reason, words) << updated.error.toStdString();

    if (c.deleteRefused) {
      const LibraryResult deleted = store().deleteAllForName(kept.name);
      EXPECT_FALSE(deleted.ok());
      EXPECT_EQ(deleted.reason, words) << deleted.error.toStdString();
    }

    // Nothing was changed, added or torn.
    EXPECT_EQ(libraryFiles(), before);
    EXPECT_TRUE(store().getPhotosList().contains(kept.name + ".png"));
    expectListedEntriesComplete();

    // With room again, the same update and the deletion go through.
    disk.restore();
    const LibraryResult retried = update(true);
    EXPECT_TRUE(retried.ok()) << retried.error.toStdString();
    EXPECT_EQ(colorOf(path("old/" + kept.name + ".png")), QColor(Qt::green));
    EXPECT_TRUE(store().deleteAllForName(kept.name).ok());
    EXPECT_FALSE(store().getPhotosList().contains(kept.name + ".png"));
    EXPECT_EQ(temporaryFiles(), QStringList());
  }
}

TEST_F(LibraryTest, ADeletionThatCannotRemoveTheOriginalRemovesNothing) {
  prepareSession();
  const LibraryResult kept = save();
  ASSERT_TRUE(kept.ok());
  const auto before = snapshotOf(d_);
  // A folder of someone else's, where this user may not remove files.
  AtomicFile::setFaultInjector([](AtomicFile::Step step, const QString& file) {
    return step == AtomicFile::Step::Remove && file.contains("/original/") ? AtomicFile::Fault::Fail
                                                                           : AtomicFile::Fault::None;
  });
  const LibraryResult deleted = store().deleteAllForName(kept.name);
  AtomicFile::setFaultInjector(nullptr);
  EXPECT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.reason, LocalizedTexts::text("file error disk error"));
  EXPECT_EQ(snapshotOf(d_), before);
  EXPECT_EQ(store().getPhotosList(), QStringList{kept.name + ".png"});
}

}  // namespace
