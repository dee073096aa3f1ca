// Shared set-up of the home screen and library grid tests: virtual time, a library
// in a temporary folder with entries of known colours, and placeholder pictures
// whose red channel tells their number (k x 30).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/ScreenTestSupport.h"

class LibraryGridTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(tmp_.isValid());
    QDir(tmp_.path()).mkpath("res/images");
    for (int k = 1; k <= 6; ++k) {
      writePicture(QString("home-default-%1.jpg").arg(k), k);
      writePicture(QString("home-default-%1-ipad.jpg").arg(k), k);
    }
    ResourceLoader::setRoot(tmp_.filePath("res"));
    store().setFolders(tmp_.filePath("data"), tmp_.filePath("cache"));
    store().setClock([this] { return now_; });
    ChoicesManager::sharedManager().reset();
    useProfile("phone");
  }
  void TearDown() override {
    store().waitUntilIdle();
    QCoreApplication::processEvents();
    store().setClock(nullptr);
    ResourceLoader::setRoot(QString());
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setGalleryOffset(PointF());
    ChoicesManager::sharedManager().setFirstScreenDidAppear(false);
    ChoicesManager::sharedManager().setRollHasNewPhoto(false);
    ScreenTest::TearDown();
  }

  static LibraryManager& store() { return LibraryManager::sharedManager(); }

  // Saves an entry whose original has red = 10 + 2n and whose result has red = 11 + 2n,
  // n counting the entries saved so far; returns its name.
  QString addEntry() {
    const int n = saved_++;
    now_ += 1.0;
    const QString name = store().saveNewPhotoWithNormal(solid(10 + 2 * n), solid(11 + 2 * n));
    EXPECT_FALSE(name.isEmpty());
    return name;
  }
  QStringList addEntries(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) names << addEntry();
    return names;
  }

  static Image solid(int red) {
    QImage bitmap(64, 96, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(QColor(red, 40, 200));
    return Image(bitmap);
  }
  // Red channel at the centre of an image, -1 for a null image.
  static int redOf(const Image& image) {
    if (image.isNull()) return -1;
    const QImage& b = image.bitmap();
    return qRed(b.pixel(b.width() / 2, b.height() / 2));
  }

  QTemporaryDir tmp_;
  double now_ = 400000000.0;
  int saved_ = 0;

 private:
  void writePicture(const QString& name, int k) {
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(QColor(30 * k, 128, 128));
    ASSERT_TRUE(picture.save(tmp_.filePath("res/images/" + name), "JPG", 100));
  }
};
