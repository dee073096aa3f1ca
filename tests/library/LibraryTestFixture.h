// Shared set-up of the library tests: a library in a temporary folder, a fixed
// clock, a fresh session and a phone profile; helpers that run a queued save or
// update to its end and deliver its completion.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "platform/AtomicFile.h"
#include "platform/DeviceProfile.h"
#include "platform/PropertyList.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class LibraryTest : public ::testing::Test {
 protected:
  // 2012-03-04 05:06:07.891 UTC, as seconds since 2001-01-01: a twelve-digit name.
  static constexpr double kNow = 352530367.891;

  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    d_ = tmp_.filePath("data");
    caches_ = tmp_.filePath("cache");
    store().setFolders(d_, caches_);
    store().setClock([this] { return now_; });
    DeviceProfile::setCurrent(*DeviceProfile::named("phone"));
    session().reset();
    session().setHaveMetadata(false);
  }

  void TearDown() override {
    store().waitUntilIdle();
    QCoreApplication::processEvents();
    AtomicFile::setFaultInjector(nullptr);
    store().setClock(nullptr);
    session().reset();
  }

  static LibraryManager& store() { return LibraryManager::sharedManager(); }
  static ChoicesManager& session() { return ChoicesManager::sharedManager(); }

  static Image solid(QColor color, int w = 48, int h = 72) {
    QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(color);
    return Image(bitmap);
  }

  // Runs a queued call to its end and returns what its completion received.
  static LibraryResult finish(std::optional<LibraryResult>& got) {
    store().waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.has_value()) << "no completion on the main thread";
    return got.value_or(LibraryResult{{}, QStringLiteral("no completion"), {}});
  }

  static LibraryResult save(bool withInfos = true) {
    std::optional<LibraryResult> got;
    store().saveCurrentChoiceManagerWithInfos(withInfos, [&](const LibraryResult& r) { got = r; });
    return finish(got);
  }

  static LibraryResult update(bool cacheFilter) {
    std::optional<LibraryResult> got;
    store().updateCurrentChoiceManagerAndCacheFilter(cacheFilter, [&](const LibraryResult& r) { got = r; });
    return finish(got);
  }

  // The session as the result screen leaves it before its save.
  void prepareSession(QColor original = Qt::red, QColor result = Qt::blue) {
    session().setOriginalImage(solid(original));
    session().setOldImage(solid(result));
    session().setFilterId(0);
    session().setEyeLPos({10.5f, 20.25f});
    session().setEyeRPos({30.f, 20.f});
    session().setMouthPos({20.f, 50.f});
    session().setChinPos({20.f, 66.f});
    session().setNosePos({0.1f, 1e-3f});
  }

  QString path(const QString& relative) const { return d_ + "/" + relative; }
  QString cachePath(const QString& name, int id) const {
    return caches_ + "/KelvoFilters/" + name + "-" + QString::number(id) + ".png";
  }
  static QColor colorOf(const QString& file) {
    QImage image(file);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  }
  void writeFile(const QString& file, const QByteArray& data) const {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }

  // Files that writes left aside, anywhere in the library.
  QStringList temporaryFiles() const {
    QStringList found;
    for (const QString& root : {d_, caches_}) {
      QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        it.next();
        if (AtomicFile::isTemporaryName(it.fileName())) found.append(it.filePath());
      }
    }
    return found;
  }

  // Every file below a folder with its bytes, to show that nothing there changed.
  static QMap<QString, QByteArray> snapshotOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      QFile f(file);
      files.insert(file, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
    }
    return files;
  }

  static bool decodes(const QString& file) {
    if (file.endsWith(".png")) return !QImage(file).isNull();
    if (file.endsWith(".plist")) return PropertyList::readFile(file).ok();
    return false;
  }

  // Every listed entry has all of its files, whole.
  void expectListedEntriesComplete() const {
    for (const QString& fileName : store().getPhotosList()) {
      const QString name = fileName.chopped(4);
      for (const QString& file : {path("original/" + name + ".png"), path("old/" + name + ".png"),
                                  path("thumbnail/" + name + "-normal.png"), path("thumbnail/" + name + "-old.png"),
                                  path("metadata/" + name + ".plist")}) {
        EXPECT_TRUE(decodes(file)) << "listed entry with a missing or torn file: " << file.toStdString();
      }
    }
  }

  QTemporaryDir tmp_;
  QString d_;
  QString caches_;
  double now_ = kNow;
};
