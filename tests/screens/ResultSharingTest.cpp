// The result screen's outward actions: Save to Pictures through the share sheet
// writes a new file each time, waits for another picture, and says a failure.
#include "screens/ResultScreenTestSupport.h"

namespace {

TEST_F(ResultScreenTest, EachSaveWritesANewFileAndAFailureIsTold) {
  auto result = push(false, savedEntry(qRgb(10, 200, 10)));
  clock_.advance(0.5);
  const auto saveOnce = [&] {
    result->saveInPhotosAlbum();
    auto* sheet = overlay<ActionSheet>();
    ASSERT_NE(sheet, nullptr);
    tap(sheet->buttonAtIndex(0));
    clock_.advance(0.5);
  };
  saveOnce();
  EXPECT_FALSE(result->saveButton()->isEnabled());  // done: waits for another picture
  result->switchImagesImmediately();
  ASSERT_TRUE(result->saveButton()->isEnabled());
  saveOnce();
  EXPECT_EQ(QDir(temp_.filePath("pictures")).entryList(QDir::Files).size(), 2);

  // A pictures folder that cannot be made: the user is told, the button stays.
  QFile blocker(temp_.filePath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  FolderPhotoAlbum broken(temp_.filePath("blocked/pictures"));
  PhotoAlbum::setShared(&broken);
  result->switchImagesImmediately();
  saveOnce();
  PhotoAlbum::setShared(album_.get());
  auto* alert = overlay<AlertView>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocalizedTexts::text("save failed title"));
  EXPECT_TRUE(alert->message().contains(LocalizedTexts::text("file error replaced folder"))) << alert->message().toStdString();
  EXPECT_TRUE(result->saveButton()->isEnabled());
}

}  // namespace
