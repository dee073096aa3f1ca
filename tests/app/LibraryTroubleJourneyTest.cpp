// The photo road with the library's disk full, then read-only, walked with real
// clicks: a result the library cannot keep is said at once, with the reason, and
// stays on screen for Save to Pictures; a later filter change stores it once there
// is room; a filter the library cannot keep is said too; a deletion the disk
// refuses is said and the entry stays. An entry saved before is never touched.
// A group photo whose copy cannot be kept (the chooser cuts the face out of it) is
// said, and the person stays to pick again.
// The disk is a real small tmpfs where the machine allows it (see DiskTrouble).
#include <QDirIterator>

#include "PhotoRoadJourney.h"
#include "core/library/LibraryMetadata.h"
#include "support/DiskTrouble.h"

namespace {

class LibraryTroubleJourney : public PhotoRoadJourney {
 protected:
  // The library's own files, with their bytes.
  QMap<QString, QByteArray> libraryFiles() const {
    QMap<QString, QByteArray> files;
    for (const char* folder : {"/original", "/old", "/thumbnail", "/metadata"}) {
      QDirIterator it(temp_.filePath("docs") + folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        QFile f(it.next());
        files.insert(it.filePath(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
      }
    }
    return files;
  }
  QStringList entries() const { return LibraryManager::sharedManager().getPhotosList(); }

  // The failure alert of that title, with the reason given; closed with its button.
  void expectAlertAndClose(const char* title, const char* reasonKey) {
    // Any message contains the empty text of a key the table lacks.
    ASSERT_TRUE(LocalizedTexts::hasText(reasonKey)) << "no text for " << reasonKey;
    ASSERT_TRUE(serveUntil([&] { return alertTitled(title) != nullptr; })) << "nothing said: " << title;
    AlertView* alert = alertTitled(title);
    EXPECT_TRUE(alert->message().contains(LocalizedTexts::text(reasonKey))) << alert->message().toStdString();
    step(0.5);
    shoot(title);
    ASSERT_TRUE(wholeWithinReach(alert->buttonAtIndex(alert->cancelButtonIndex())));
    click(alert->buttonAtIndex(alert->cancelButtonIndex()));
    step(0.5);
    EXPECT_EQ(alertTitled(title), nullptr);
  }
};

TEST_F(LibraryTroubleJourney, WhatTheLibraryCannotKeepIsSaidAndStaysOnScreen) {
  if (DiskTrouble::rerunInPrivateMounts()) return;
  DiskTrouble disk(temp_.filePath("docs"));

  // An entry from before.
  ChoicesManager& session = ChoicesManager::sharedManager();
  QImage earlier(320, 480, QImage::Format_ARGB32_Premultiplied);
  earlier.fill(Qt::darkCyan);
  session.setOriginalImage(Image(earlier));
  session.setOldImage(Image(earlier));
  QString older;
  LibraryManager::sharedManager().saveCurrentChoiceManager([&](const LibraryResult& r) { older = r.name; });
  LibraryManager::sharedManager().waitUntilIdle();
  QCoreApplication::processEvents();
  ASSERT_FALSE(older.isEmpty());
  session.reset();
  const auto olderFiles = libraryFiles();

  // The disk is full: the result comes, and the screen says at once that the
  // library could not keep it, and why.
  disk.fill();
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  expectAlertAndClose("library save failed title", "file error disk full");
  EXPECT_EQ(entries(), QStringList{older + ".png"});
  EXPECT_EQ(libraryFiles(), olderFiles);

  // The result is still there to look at and to save to Pictures.
  EXPECT_TRUE(result->previewShowsResult());
  step(KelvoResultViewController::kBarsAfterResult);
  ASSERT_TRUE(barsShown(result));
  ASSERT_NO_FATAL_FAILURE(saveToPictures(result));
  EXPECT_EQ(QDir(temp_.filePath("Pictures")).entryList(QDir::Files).size(), 1);

  // With room again, a filter change keeps the result as a new entry, with its filter.
  disk.restore();
  chooseFilter(result, 1);
  EXPECT_EQ(alertTitled("library save failed title"), nullptr);
  ASSERT_EQ(entries().size(), 2);
  const QString kept = result->photoName();
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_TRUE(entries().contains(kept + ".png"));
  std::optional<QVariantMap> metadata = LibraryManager::sharedManager().getMetadataForName(kept);
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(LibraryMetadata::filterId(*metadata), 1);
  const auto keptFiles = libraryFiles();

  // Full again: the next filter's result cannot replace the stored one; said, and the
  // entry keeps its filter.
  disk.fill();
  chooseFilter(result, 0);
  expectAlertAndClose("library save failed title", "file error disk full");
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 0);
  EXPECT_TRUE(result->previewShowsResult());
  EXPECT_EQ(libraryFiles(), keptFiles);
  disk.restore();

  // Read-only: the deletion is refused and said; the user stays with the entry.
  disk.makeReadOnly();
  for (int i = 0; i < 100 && !barsShown(result); ++i) step(0.1);
  click(result->deleteButton());
  step(0.5);
  auto* confirm = shownPanel<ActionSheet>();
  ASSERT_NE(confirm, nullptr);
  click(confirm->buttonAtIndex(confirm->destructiveButtonIndex()));
  step(0.5);
  expectAlertAndClose("library delete failed title", "file error read only");
  EXPECT_EQ(top<ResultViewController>(), result);
  EXPECT_EQ(libraryFiles(), keptFiles);
  EXPECT_EQ(entries().size(), 2);

  // Writable again, the deletion goes through; the entry from before is as it was.
  disk.restore();
  click(result->deleteButton());
  step(0.5);
  confirm = shownPanel<ActionSheet>();
  ASSERT_NE(confirm, nullptr);
  click(confirm->buttonAtIndex(confirm->destructiveButtonIndex()));
  step(1.0);
  EXPECT_NE(top<HomeViewController>(), nullptr);
  EXPECT_EQ(entries(), QStringList{older + ".png"});
  EXPECT_EQ(libraryFiles(), olderFiles);
}

TEST_F(LibraryTroubleJourney, AGroupPhotoThatCannotBeKeptIsSaidAndThePersonStays) {
  if (DiskTrouble::rerunInPrivateMounts()) return;
  DiskTrouble disk(temp_.filePath("private"));
  finder_->extraFaces = 1;
  launch("phone");
  ASSERT_FALSE(PrivateTempFolder::path().isEmpty());
  disk.fill();
  ChoosePicViewController* source = startAndPickTheSample(top<HomeViewController>());
  ASSERT_NE(source, nullptr);
  step(KelvoImagePicker::kMinimumDetectionTime + 0.6);
  expectAlertAndClose("photo not kept title", "file error disk full");
  EXPECT_EQ(top<KelvoFaceChooserViewController>(), nullptr);
  EXPECT_EQ(top<MarksViewController>(), nullptr);
  EXPECT_FALSE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));
  // The library picker stays for another pick.
  auto* library = dynamic_cast<CustomImagePickerController*>(nav()->modalViewController());
  ASSERT_NE(library, nullptr);

  // With room again the same pick leads to the chooser.
  disk.restore();
  dialog_.answers = {sample_};
  pickFromLibrary(library->chooseButton(), source->picker());
  step(KelvoImagePicker::kMinimumDetectionTime + 0.6);
  auto* chooser = top<KelvoFaceChooserViewController>();
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->faceButtons().size(), 2);

  // The copy gone from under the chooser: said there, and no markers open.
  ASSERT_TRUE(QFile::remove(PrivateTempFolder::filePath("original.jpg")));
  const QImage held = ChoicesManager::sharedManager().originalImage().bitmap();
  click(chooser->faceButtons().front());
  expectAlertAndClose("photo unreadable title", "photo copy unreadable text");
  EXPECT_EQ(top<KelvoFaceChooserViewController>(), chooser);
  EXPECT_EQ(top<MarksViewController>(), nullptr);
  EXPECT_EQ(ChoicesManager::sharedManager().originalImage().bitmap(), held);
}

}  // namespace
