// A library folder damaged on disk: metadata the parser cannot take, special files
// and links in place of files and folders, files of interrupted writes, names at
// the file system's limit. The store lists, opens, updates and deletes what it can,
// reports the rest, and changes nothing outside its folders.
#include <QDirIterator>

#include <sys/stat.h>
#include <unistd.h>

#include "LibraryTestFixture.h"
#include "platform/BinaryPlistBuilder.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

class LibraryDamageTest : public LibraryTest {
 protected:
  // An entry with metadata (filter 0, blue result) and the session set up for the
  // user's next filter (1, green).
  QString savedEntry() {
    prepareSession(Qt::red, Qt::blue);
    const LibraryResult saved = save();
    EXPECT_TRUE(saved.ok());
    readySessionForFilter(saved.name);
    return saved.name;
  }
  void readySessionForFilter(const QString& name) {
    session().setPhotoName(name);
    session().setFilterId(1);
    session().setOldImage(solid(Qt::green));
  }
  QString metadataFile(const QString& name) const { return path("metadata/" + name + ".plist"); }
  QByteArray storedMetadata(const QString& name) const {
    QFile f(metadataFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The entry's own metadata with more text added inside its dictionary.
  void addToMetadata(const QString& name, const QByteArray& entries) {
    QByteArray xml = storedMetadata(name);
    xml.insert(xml.lastIndexOf("</dict>"), entries);
    writeFile(metadataFile(name), xml);
  }
  // The library is opened afresh, as by the next start of the application.
  void reopen() { store().setFolders(d_, caches_); }
};

QByteArray binaryMetadataWithNulKey() {
  BinaryPlistBuilder b;
  b.add(BinaryPlistBuilder::dict({1, 2}, {3, 4}));
  b.add(BinaryPlistBuilder::utf16(QString("eyeLPosX") + QChar(0) + QChar(0xe9)));
  b.add(BinaryPlistBuilder::ascii("filterId"));
  b.add(BinaryPlistBuilder::real(10));
  b.add(BinaryPlistBuilder::integer(4));
  return b.build(0);
}

QByteArray binaryNestedArrays(int depth) {
  BinaryPlistBuilder b;
  for (int i = 0; i < depth - 1; ++i) b.add(BinaryPlistBuilder::array({i + 1}));
  b.add(BinaryPlistBuilder::array({}));
  return b.build(0);
}

TEST_F(LibraryDamageTest, UnreadableMetadataOpensAsAnEntryWithoutMarkersAndFiltersStillApply) {
  struct Case {
    const char* what;
    std::function<void(const QString& file)> damage;
  };
  const Case cases[] = {
      {"a NUL inside a string", [&](const QString& file) {
         QByteArray xml = storedMetadata(QFileInfo(file).completeBaseName());
         xml.insert(xml.lastIndexOf("</dict>"), QByteArray("<key>effectVersion</key><string>a") + '\0' + "b</string>");
         writeFile(file, xml);
       }},
      {"a NUL inside a binary key", [&](const QString& file) { writeFile(file, binaryMetadataWithNulKey()); }},
      {"100,000 nested binary arrays", [&](const QString& file) { writeFile(file, binaryNestedArrays(100000)); }},
      {"a FIFO", [&](const QString& file) {
         QFile::remove(file);
         ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
       }},
      {"a folder", [&](const QString& file) {
         QFile::remove(file);
         QDir().mkpath(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = savedEntry();
    c.damage(metadataFile(name));
    now_ += 1;

    session().setEyeLPos({77, 77});
    ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(name));
    EXPECT_FALSE(session().haveMetadata());
    EXPECT_EQ(session().eyeLPos(), PointF());
    EXPECT_EQ(colorOf(path("old/" + name + ".png")), QColor(Qt::blue));

    readySessionForFilter(name);
    EXPECT_TRUE(update(true).ok());
    EXPECT_EQ(colorOf(path("old/" + name + ".png")), QColor(Qt::green));
    EXPECT_EQ(colorOf(cachePath(name, 0)), QColor(Qt::blue));

    EXPECT_TRUE(store().deleteAllForName(name).ok());
    EXPECT_FALSE(store().getPhotosList().contains(name + ".png"));
  }
}

TEST_F(LibraryDamageTest, MetadataTheStoreCannotWriteBackNeverBlocksTheUpdate) {
  struct Case {
    const char* what;
    QByteArray extra;
  };
  const Case cases[] = {
      {"a real nan under a key of its own", "<key>scale</key><real>nan</real>"},
      {"nesting past the limit", "<key>deep</key>" + QByteArray("<array>").repeated(512) + "<true/>" +
                                     QByteArray("</array>").repeated(512)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = savedEntry();
    addToMetadata(name, c.extra + "<key>kept</key><string>yes</string>");
    now_ += 1;
    session().setEffectVersion("mustache1");

    const LibraryResult updated = update(true);
    EXPECT_TRUE(updated.ok()) << updated.error.toStdString();
    EXPECT_EQ(colorOf(path("old/" + name + ".png")), QColor(Qt::green));
    EXPECT_EQ(colorOf(path("thumbnail/" + name + "-old.png")), QColor(Qt::green));
    const PropertyListReadResult written = PropertyList::readFile(metadataFile(name));
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    const QVariantMap metadata = written.value.toMap();
    EXPECT_EQ(metadata.value("filterId").toInt(), 1);
    EXPECT_EQ(metadata.value("effectVersion").toString(), "mustache1");
    EXPECT_EQ(metadata.value("eyeLPosX").toDouble(), 10.5);
    EXPECT_EQ(metadata.value("kept").toString(), "yes");  // what could be written stays
  }
}

TEST_F(LibraryDamageTest, MetadataCutShortLoadsItsPointsAndSendsTheRestBackToTheMarkers) {
  const QString name = savedEntry();
  const QByteArray xml = storedMetadata(name);
  // Cut inside the eye keys (they are written in key order): the chin and ears come
  // before the cut, the eyebrows, mouth and nose after it.
  writeFile(metadataFile(name), xml.left(xml.indexOf("<key>eyeRPosX</key>")));
  session().setMouthPos({77, 77});
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(name));
  EXPECT_EQ(session().eyeLPos(), PointF(10.5f, 20.25f));
  EXPECT_EQ(session().chinPos(), PointF(20.f, 66.f));
  EXPECT_EQ(session().mouthPos(), PointF());
  EXPECT_EQ(session().eyeRPos(), PointF());
  EXPECT_FALSE(session().haveMetadata());

  // A whole file that simply lacks keys keeps the old reading: zeros, with markers.
  writeFile(metadataFile(name), PropertyList::toXml(QVariantMap{{"eyeLPosX", 4.0}, {"filterId", 2}}));
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(name));
  EXPECT_TRUE(session().haveMetadata());
  EXPECT_EQ(session().filterId(), 2);
}

TEST_F(LibraryDamageTest, LinkedFoldersAreNeverWrittenOrDeletedThrough) {
  struct Case {
    const char* folder;      // the library folder replaced by a link
    bool updateCanFinish;    // the new result can still be stored
  };
  // A linked metadata folder is read as none: the result is stored without it.
  const Case cases[] = {{"old", false}, {"thumbnail", false}, {"metadata", true}, {"KelvoFilters", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString name = savedEntry();
    writeFile(cachePath(name, 0), "cached earlier");
    const bool inCaches = QString(c.folder) == "KelvoFilters";
    const QString linked = inCaches ? caches_ + "/KelvoFilters" : path(c.folder);
    // Someone else's folder holding files of the entry's names.
    const QString outside = tmp_.filePath(QString("outside-%1-%2").arg(c.folder, name));
    for (const QString& file : {name + ".png", name + "-old.png", name + "-normal.png", name + "-0.png", name + "-1.png"}) {
      writeFile(outside + "/" + file, "theirs");
    }
    writeFile(outside + "/" + name + ".plist", PropertyList::toXml(QVariantMap{{"filterId", 5}}));
    ASSERT_TRUE(QDir(linked).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, linked));
    const auto before = snapshotOf(outside);
    now_ += 1;

    const LibraryResult updated = update(true);
    EXPECT_EQ(updated.ok(), c.updateCanFinish) << updated.error.toStdString();
    if (QString(c.folder) != "old") {
      EXPECT_EQ(colorOf(path("old/" + name + ".png")), c.updateCanFinish ? QColor(Qt::green) : QColor(Qt::blue))
          << "half an update";
    }
    EXPECT_TRUE(store().deleteAllForName(name).ok());
    EXPECT_EQ(snapshotOf(outside), before);
    // What the real folders held of the entry is gone.
    for (const char* folder : {"original", "old", "thumbnail", "metadata"}) {
      if (QString(folder) == c.folder) continue;
      for (const QString& file : QDir(path(folder)).entryList(QDir::Files)) {
        EXPECT_FALSE(file.startsWith(name)) << folder << "/" << file.toStdString();
      }
    }
    QFile::remove(linked);
    QDir().mkpath(linked);
  }
}

TEST_F(LibraryDamageTest, ALinkInPlaceOfAnImageIsNeverCopiedIntoTheCache) {
  const QString name = savedEntry();
  const QString secret = tmp_.filePath("private/secret.png");
  writeFile(secret, "private bytes");
  ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
  QFile::remove(path("old/" + name + ".png"));
  ASSERT_TRUE(QFile::link(secret, path("old/" + name + ".png")));

  EXPECT_TRUE(update(true).ok());
  EXPECT_FALSE(QFileInfo::exists(cachePath(name, 0)));
  // The link itself was replaced by the new result; the file it pointed at is as it was.
  EXPECT_FALSE(QFileInfo(path("old/" + name + ".png")).isSymLink());
  EXPECT_EQ(colorOf(path("old/" + name + ".png")), QColor(Qt::green));
  EXPECT_EQ(snapshotOf(tmp_.filePath("private")).value(secret), "private bytes");
}

TEST_F(LibraryDamageTest, FilesOfInterruptedWritesAreRemovedWhenTheLibraryOpens) {
  const QString name = savedEntry();
  // Saves and an update that die halfway, at different steps.
  for (int crashAt : {1, 3, 5}) {
    int steps = 0;
    AtomicFile::setFaultInjector([&](AtomicFile::Step, const QString&) {
      return ++steps == crashAt ? AtomicFile::Fault::Crash : AtomicFile::Fault::None;
    });
    now_ += 1;
    EXPECT_FALSE(save().ok());
    AtomicFile::setFaultInjector(nullptr);
  }
  writeFile(cachePath(name, 7) .replace(name + "-7.png", "." + name + "-7.png.tmp-x1"), "torn");
  ASSERT_GE(temporaryFiles().size(), 4);

  // While a write holds the library, here or in another instance, they stay.
  {
    FolderLock writing(d_, FolderLock::Mode::Shared);
    reopen();
    store().getPhotosList();
    EXPECT_GE(temporaryFiles().size(), 4);
  }
  LogCapture log;
  reopen();
  EXPECT_EQ(store().getPhotosList(), QStringList{name + ".png"});
  EXPECT_EQ(temporaryFiles(), QStringList());
  EXPECT_TRUE(log.contains("interrupted writes"));
  EXPECT_TRUE(store().loadCurrentChoiceManagerWithName(name));
  EXPECT_TRUE(session().haveMetadata());
}

TEST_F(LibraryDamageTest, AnEntryWithANameAtTheFileSystemLimitCanBeUpdated) {
  // The longest name whose "-normal.png" thumbnail still fits in 255 bytes.
  const QString name = QString(244, QLatin1Char('3'));
  prepareSession(Qt::red, Qt::blue);
  for (const QString& file : {"original/" + name + ".png", "old/" + name + ".png", "thumbnail/" + name + "-normal.png",
                              "thumbnail/" + name + "-old.png"}) {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QDir().mkpath(QFileInfo(path(file)).path());
    ASSERT_TRUE(image.save(path(file))) << file.toStdString();
  }
  writeFile(metadataFile(name), PropertyList::toXml(QVariantMap{{"filterId", 0}}));
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(name));
  readySessionForFilter(name);
  const LibraryResult updated = update(true);
  EXPECT_TRUE(updated.ok()) << updated.error.toStdString();
  EXPECT_EQ(colorOf(path("old/" + name + ".png")), QColor(Qt::green));
  EXPECT_EQ(PropertyList::readFile(metadataFile(name)).value.toMap().value("filterId").toInt(), 1);
  EXPECT_TRUE(temporaryFiles().isEmpty());
}

}  // namespace
