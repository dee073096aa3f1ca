#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "LibraryTestFixture.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

const QStringList kCoordinateKeys = {
    "eyeLPosX", "eyeLPosY", "eyeRPosX", "eyeRPosY", "mouthPosX", "mouthPosY", "chinPosX", "chinPosY",
    "earLPosX", "earLPosY", "earRPosX", "earRPosY", "eyebrowLPosX", "eyebrowLPosY", "eyebrowRPosX", "eyebrowRPosY",
    "nosePosX", "nosePosY"};

QVariantMap readPlist(const QString& file) { return PropertyList::readFile(file).value.toMap(); }

TEST_F(LibraryTest, SaveWritesTheEntryAndLoadBringsItBack) {
  prepareSession();
  session().setFilterId(3);
  session().setEffectVersion2("brown");  // effectVersion stays nil
  const LibraryResult saved = save();
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
  // Milliseconds since 2001 of kNow, rounded.
  EXPECT_EQ(saved.name, "352530367891");
  EXPECT_TRUE(session().haveMetadata());
  EXPECT_EQ(session().filterId(), 0);

  for (const char* file : {"original/%1.png", "old/%1.png", "thumbnail/%1-normal.png", "thumbnail/%1-old.png"}) {
    EXPECT_TRUE(QImage(path(QString::fromLatin1(file).arg(saved.name))).size().isValid()) << file;
  }
  EXPECT_EQ(colorOf(path("original/" + saved.name + ".png")), QColor(Qt::red));
  EXPECT_EQ(colorOf(path("old/" + saved.name + ".png")), QColor(Qt::blue));

  const QByteArray xml = [&] {
    QFile f(path("metadata/" + saved.name + ".plist"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_TRUE(xml.startsWith("<?xml"));
  QVariantMap metadata = readPlist(path("metadata/" + saved.name + ".plist"));
  for (const QString& key : kCoordinateKeys) {
    EXPECT_EQ(metadata.value(key).metaType().id(), QMetaType::Double) << key.toStdString();
  }
  EXPECT_EQ(metadata.value("filterId").metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(metadata.value("filterId").toInt(), 3);
  EXPECT_EQ(metadata.value("effectVersion2").toString(), "brown");
  EXPECT_FALSE(metadata.contains("effectVersion"));
  EXPECT_EQ(metadata.size(), kCoordinateKeys.size() + 2);

  session().reset();
  session().setEffectVersion("kept?");
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(saved.name));
  EXPECT_EQ(session().photoName(), saved.name);
  EXPECT_FALSE(session().isImageBank());
  EXPECT_TRUE(session().haveMetadata());
  EXPECT_EQ(session().filterId(), 3);
  EXPECT_EQ(session().eyeLPos(), PointF(10.5f, 20.25f));
  EXPECT_EQ(session().nosePos(), PointF(0.1f, 1e-3f));  // float values survive exactly
  EXPECT_EQ(session().earLPos(), PointF());
  EXPECT_TRUE(session().effectVersion().isNull());
  EXPECT_EQ(session().effectVersion2(), "brown");
  EXPECT_EQ(session().originalImage().bitmap().size(), QSize(48, 72));
  EXPECT_EQ(session().oldImage().bitmap().pixelColor(1, 1), QColor(Qt::blue));
}

TEST_F(LibraryTest, ImageBankNamesEndInIBAndLoadingSetsTheFlagFromTheName) {
  prepareSession();
  session().setIsImageBank(true);
  const LibraryResult bank = save();
  ASSERT_TRUE(bank.ok());
  EXPECT_TRUE(bank.name.endsWith("-IB"));
  session().setIsImageBank(false);
  now_ += 1;
  const LibraryResult plain = save();

  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(bank.name));
  EXPECT_TRUE(session().isImageBank());
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(plain.name));
  EXPECT_FALSE(session().isImageBank());
}

TEST_F(LibraryTest, SavingWithoutAResultWritesATransparentFullSizeThumbnail) {
  prepareSession();
  session().setOldImage(Image());
  const LibraryResult saved = save();
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(QFileInfo::exists(path("old/" + saved.name + ".png")));
  QImage thumb(path("thumbnail/" + saved.name + "-old.png"));
  ASSERT_EQ(thumb.size(), QSize(220, 330));
  EXPECT_EQ(thumb.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(thumb.pixelColor(219, 329).alpha(), 0);
}

TEST_F(LibraryTest, SavingWithoutInfosWritesNoMetadata) {
  prepareSession();
  session().setFilterId(4);
  session().setHaveMetadata(true);
  const LibraryResult saved = save(false);
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(QFileInfo::exists(path("metadata/" + saved.name + ".plist")));
  EXPECT_FALSE(session().haveMetadata());
  EXPECT_EQ(session().filterId(), 0);
}

TEST_F(LibraryTest, LoadingWithoutMetadataClearsPointsAndKeepsEffectVersions) {
  prepareSession();
  const LibraryResult saved = save(false);
  session().setFilterId(6);
  session().setHaveMetadata(true);
  session().setEffectVersion("mustache1");
  session().setEffectVersion2("auto");
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(saved.name));
  EXPECT_EQ(session().eyeLPos(), PointF());
  EXPECT_EQ(session().chinPos(), PointF());
  EXPECT_EQ(session().nosePos(), PointF());
  EXPECT_EQ(session().filterId(), 0);
  EXPECT_FALSE(session().haveMetadata());
  EXPECT_EQ(session().effectVersion(), "mustache1");
  EXPECT_EQ(session().effectVersion2(), "auto");
}

TEST_F(LibraryTest, ThumbnailSizeFollowsTheDeviceAndStretchesTheImage) {
  struct Case {
    const char* profile;
    QSize size;
  };
  for (const Case& c : {Case{"phone", {220, 330}}, Case{"phone-1x", {110, 165}}, Case{"tablet", {300, 400}},
                        Case{"tablet-1x", {150, 200}}}) {
    DeviceProfile::setCurrent(*DeviceProfile::named(c.profile));
    QImage half(100, 10, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
      for (int x = 50; x < 100; ++x) half.setPixelColor(x, y, Qt::green);
    const QImage thumb = store().createThumbnailOfImage(Image(half)).bitmap();
    EXPECT_EQ(thumb.size(), c.size) << c.profile;
    // Stretched over the whole bitmap, aspect ratio ignored.
    EXPECT_EQ(thumb.pixelColor(2, 2), QColor(Qt::red)) << c.profile;
    EXPECT_EQ(thumb.pixelColor(c.size.width() - 3, c.size.height() - 3), QColor(Qt::green)) << c.profile;
  }
}

TEST_F(LibraryTest, UpdateKeepsTheReplacedResultOnceInTheFilterCache) {
  prepareSession(Qt::red, Qt::blue);
  const LibraryResult saved = save();
  session().setPhotoName(saved.name);

  session().setOldImage(solid(Qt::green));
  session().setFilterId(1);
  session().setEffectVersion("mustache1");
  ASSERT_TRUE(update(true).ok());
  EXPECT_EQ(colorOf(cachePath(saved.name, 0)), QColor(Qt::blue));
  EXPECT_EQ(colorOf(path("old/" + saved.name + ".png")), QColor(Qt::green));
  EXPECT_EQ(colorOf(path("thumbnail/" + saved.name + "-old.png")), QColor(Qt::green));
  EXPECT_EQ(colorOf(path("original/" + saved.name + ".png")), QColor(Qt::red));
  QVariantMap metadata = readPlist(path("metadata/" + saved.name + ".plist"));
  EXPECT_EQ(metadata.value("filterId").toInt(), 1);
  EXPECT_EQ(metadata.value("effectVersion").toString(), "mustache1");

  // Back to filter 1's previous owner: a second update from filter 1 caches green
  // under 1; a third from filter 1 again must not overwrite that file.
  session().setOldImage(solid(Qt::yellow));
  session().setEffectVersion(QString());  // absent: the stored one stays
  ASSERT_TRUE(update(true).ok());
  EXPECT_EQ(colorOf(cachePath(saved.name, 1)), QColor(Qt::green));
  session().setOldImage(solid(Qt::cyan));
  ASSERT_TRUE(update(true).ok());
  EXPECT_EQ(colorOf(cachePath(saved.name, 1)), QColor(Qt::green));
  EXPECT_EQ(readPlist(path("metadata/" + saved.name + ".plist")).value("effectVersion").toString(), "mustache1");

  session().setFilterId(2);
  session().setOldImage(solid(Qt::magenta));
  ASSERT_TRUE(update(false).ok());
  EXPECT_EQ(colorOf(cachePath(saved.name, 1)), QColor(Qt::green));
  EXPECT_EQ(colorOf(path("old/" + saved.name + ".png")), QColor(Qt::magenta));
  EXPECT_EQ(QDir(caches_ + "/KelvoFilters").entryList(QDir::Files).size(), 2);
}

TEST_F(LibraryTest, UpdateWithoutFilterIdCachesUnderZeroAndWithoutMetadataWritesNone) {
  prepareSession(Qt::red, Qt::blue);
  const LibraryResult withMeta = save();
  now_ += 1;
  const LibraryResult withoutMeta = save(false);

  QVariantMap metadata = readPlist(path("metadata/" + withMeta.name + ".plist"));
  metadata.remove("filterId");
  writeFile(path("metadata/" + withMeta.name + ".plist"), PropertyList::toXml(metadata));
  session().setPhotoName(withMeta.name);
  session().setFilterId(5);
  session().setOldImage(solid(Qt::green));
  ASSERT_TRUE(update(true).ok());
  EXPECT_EQ(colorOf(cachePath(withMeta.name, 0)), QColor(Qt::blue));
  EXPECT_EQ(readPlist(path("metadata/" + withMeta.name + ".plist")).value("filterId").toInt(), 5);

  session().setPhotoName(withoutMeta.name);
  ASSERT_TRUE(update(true).ok());
  EXPECT_EQ(colorOf(path("old/" + withoutMeta.name + ".png")), QColor(Qt::green));
  EXPECT_EQ(colorOf(path("thumbnail/" + withoutMeta.name + "-old.png")), QColor(Qt::green));
  EXPECT_FALSE(QFileInfo::exists(path("metadata/" + withoutMeta.name + ".plist")));
}

TEST_F(LibraryTest, MarkersGivenToAnEntryWithoutThemAreKeptAndItsCachedFiltersGo) {
  prepareSession(Qt::red, Qt::blue);
  const LibraryResult saved = save(false);
  ASSERT_TRUE(saved.ok());
  for (int id : {0, 1}) writeFile(cachePath(saved.name, id), "made without markers");
  session().setPhotoName(saved.name);
  session().setFilterId(1);  // the filter about to be stored, not the one the entry shows

  // A metadata file that cannot be written is reported in plain words; the entry
  // stays without markers.
  AtomicFile::setFaultInjector([](AtomicFile::Step step, const QString& file) {
    return step == AtomicFile::Step::Write && file.contains("/metadata/") ? AtomicFile::Fault::NoSpace
                                                                          : AtomicFile::Fault::None;
  });
  std::optional<LibraryResult> got;
  store().keepCurrentChoiceManagerMarkers([&](const LibraryResult& r) { got = r; });
  const LibraryResult refused = finish(got);
  AtomicFile::setFaultInjector(nullptr);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.reason, FileError::plainWords(ENOSPC));
  EXPECT_FALSE(QFileInfo::exists(path("metadata/" + saved.name + ".plist")));

  got.reset();
  store().keepCurrentChoiceManagerMarkers([&](const LibraryResult& r) { got = r; });
  ASSERT_TRUE(finish(got).ok());
  const QVariantMap metadata = readPlist(path("metadata/" + saved.name + ".plist"));
  EXPECT_EQ(metadata.value("filterId").toInt(), 0);
  EXPECT_FLOAT_EQ(metadata.value("eyeLPosX").toFloat(), 10.5f);
  EXPECT_FLOAT_EQ(metadata.value("chinPosY").toFloat(), 66.f);
  for (int id : {0, 1}) EXPECT_FALSE(QFileInfo::exists(cachePath(saved.name, id))) << id;
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(saved.name));
  EXPECT_TRUE(session().haveMetadata());
}

TEST_F(LibraryTest, QuickSuccessiveUpdatesStayApartInCallOrder) {
  prepareSession(Qt::red, Qt::blue);
  const LibraryResult saved = save();
  session().setPhotoName(saved.name);
  // Three filter changes queued before any has run; each works from the session
  // as it was when it was called.
  int done = 0;
  const std::pair<int, QColor> steps[] = {{1, Qt::green}, {2, Qt::yellow}, {9, Qt::cyan}};
  for (const auto& [filter, color] : steps) {
    session().setFilterId(filter);
    session().setOldImage(solid(color));
    store().updateCurrentChoiceManagerAndCacheFilter(true, [&](const LibraryResult& r) { done += r.ok(); });
  }
  session().setOldImage(solid(Qt::black));  // a later change must not leak into them
  store().waitUntilIdle();
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 3);
  EXPECT_EQ(colorOf(cachePath(saved.name, 0)), QColor(Qt::blue));
  EXPECT_EQ(colorOf(cachePath(saved.name, 1)), QColor(Qt::green));
  EXPECT_EQ(colorOf(cachePath(saved.name, 2)), QColor(Qt::yellow));
  EXPECT_EQ(colorOf(path("old/" + saved.name + ".png")), QColor(Qt::cyan));
  EXPECT_EQ(colorOf(path("thumbnail/" + saved.name + "-old.png")), QColor(Qt::cyan));
  EXPECT_EQ(readPlist(path("metadata/" + saved.name + ".plist")).value("filterId").toInt(), 9);
}

TEST_F(LibraryTest, DeleteRemovesTheEntryAndOnlyTheListedCacheFiles) {
  prepareSession();
  const LibraryResult saved = save();
  now_ += 1;
  const LibraryResult other = save();
  for (int id : {0, 5, 13, 99}) writeFile(cachePath(saved.name, id), "x");
  writeFile(cachePath(other.name, 0), "x");

  ASSERT_TRUE(store().deleteAllForName(saved.name).ok());
  for (const char* file : {"original/%1.png", "old/%1.png", "thumbnail/%1-normal.png", "thumbnail/%1-old.png",
                           "metadata/%1.plist"}) {
    EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(file).arg(saved.name)))) << file;
  }
  for (int id : {0, 5, 13}) EXPECT_FALSE(QFileInfo::exists(cachePath(saved.name, id))) << id;
  EXPECT_TRUE(QFileInfo::exists(cachePath(saved.name, 99)));
  EXPECT_TRUE(QFileInfo::exists(cachePath(other.name, 0)));
  EXPECT_EQ(store().getPhotosList(), QStringList{other.name + ".png"});
  EXPECT_TRUE(store().deleteAllForName(saved.name).ok());  // already gone: nothing to report
}

TEST_F(LibraryTest, ListIsEmptyBeforeTheFirstSaveAndNewestFirstAfter) {
  EXPECT_TRUE(store().getPhotosList().isEmpty());
  writeFile(path("original/352530367890.png"), "png");
  writeFile(path("original/352530367891.png"), "png");
  writeFile(path("original/352530367889-IB.png"), "png");
  // Past 2032 the names grow a digit; they still come first.
  writeFile(path("original/1000000000000.png"), "png");
  // Not entries: a folder, other extensions, a temporary file, a hidden file, a link.
  QDir().mkpath(path("original/999999999999.png"));
  writeFile(path("original/352530367892.plist"), "x");
  writeFile(path("original/.352530367893.png.tmp-abc"), "x");
  writeFile(path("original/.hidden.png"), "x");
  QFile::link(path("original/352530367891.png"), path("original/352530367894.png"));
  EXPECT_EQ(store().getPhotosList(), (QStringList{"1000000000000.png", "352530367891.png", "352530367890.png",
                                                  "352530367889-IB.png"}));
}

TEST_F(LibraryTest, SavesInTheSameMillisecondOrAfterTheClockWentBackNeverOverwrite) {
  prepareSession(Qt::red, Qt::blue);
  const LibraryResult first = save();
  session().setOriginalImage(solid(Qt::green));
  const LibraryResult second = save();
  now_ -= 0.0001;  // the clock stepped back into the first save's millisecond
  session().setOriginalImage(solid(Qt::yellow));
  const LibraryResult third = save();
  EXPECT_EQ(first.name, "352530367891");
  EXPECT_EQ(second.name, "352530367892");
  EXPECT_EQ(third.name, "352530367893");
  EXPECT_EQ(colorOf(path("original/" + first.name + ".png")), QColor(Qt::red));
  EXPECT_EQ(colorOf(path("original/" + second.name + ".png")), QColor(Qt::green));
  EXPECT_EQ(store().getPhotosList().size(), 3);
}

TEST_F(LibraryTest, NamesThatWouldLeaveTheirFolderAreRefusedEverywhere) {
  prepareSession();
  const LibraryResult saved = save();
  // A file the bad names point at, one folder up from the entries.
  writeFile(path("victim.png"), "keep");
  writeFile(path("metadata/../victim.plist"), "keep");
  LogCapture log;
  for (const QString& bad : {QString(), QString("."), QString(".."), QString("../victim"), QString("a/b"),
                             QString("/etc/passwd"), QString(".hidden"), QString("x") + QChar(0) + "y"}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_FALSE(LibraryManager::isValidName(bad));
    EXPECT_TRUE(store().getOriginalPhotoForName(bad).isNull());
    EXPECT_TRUE(store().getOldPhotoForName(bad).isNull());
    EXPECT_TRUE(store().getOriginalThumbnailForName(bad).isNull());
    EXPECT_TRUE(store().getOldThumbnailForName(bad).isNull());
    EXPECT_TRUE(store().getMetadataPathForName(bad).isEmpty());
    EXPECT_TRUE(store().getCachesPathForImageName(bad, 0).isEmpty());
    EXPECT_FALSE(store().deleteAllForName(bad).ok());
    session().setPhotoName(saved.name);
    EXPECT_FALSE(store().loadCurrentChoiceManagerWithName(bad));
    EXPECT_EQ(session().photoName(), saved.name);  // session untouched
    session().setPhotoName(bad);
    EXPECT_FALSE(update(true).ok());
  }
  EXPECT_TRUE(log.contains("refuses the entry name"));
  EXPECT_TRUE(QFileInfo::exists(path("victim.png")));
  EXPECT_TRUE(QFileInfo::exists(path("victim.plist")));
  EXPECT_EQ(store().getPhotosList(), QStringList{saved.name + ".png"});
}

// Refusals that are not the disk's: each is said in its own words.
TEST_F(LibraryTest, RefusalsThatAreNotTheDisksSayTheirOwnCause) {
  prepareSession();
  const LibraryResult saved = save();
  ASSERT_TRUE(saved.ok());
  struct Case {
    const char* what;
    std::function<LibraryResult()> run;
    const char* words;
  };
  const Case cases[] = {
      {"delete of a refused name", [] { return store().deleteAllForName("../x"); }, "file error refused name"},
      {"update of a refused name",
       [] {
         session().setPhotoName("../x");
         return update(true);
       },
       "file error refused name"},
      {"update without a picture",
       [&] {
         session().setPhotoName(saved.name);
         session().setOldImage(Image());
         return update(true);
       },
       "file error no picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LibraryResult r = c.run();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.reason, LocalizedTexts::text(c.words)) << r.error.toStdString();
  }
}

TEST_F(LibraryTest, FailedWritesAreReportedAndLeaveNoEntry) {
  prepareSession();
  // The folder of results cannot be made: a file stands where it belongs.
  writeFile(path("old"), "not a folder");
  LogCapture log;
  const LibraryResult blocked = save();
  EXPECT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.name.isEmpty());
  EXPECT_TRUE(log.contains("not saved"));
  EXPECT_TRUE(store().getPhotosList().isEmpty());
  EXPECT_TRUE(QDir(path("thumbnail")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  QFile::remove(path("old"));

  // The disk fills up while the files are moved into place: what was moved goes again.
  int commits = 0;
  AtomicFile::setFaultInjector([&](AtomicFile::Step step, const QString&) {
    return step == AtomicFile::Step::Commit && ++commits == 3 ? AtomicFile::Fault::Fail : AtomicFile::Fault::None;
  });
  EXPECT_FALSE(save().ok());
  AtomicFile::setFaultInjector(nullptr);
  EXPECT_TRUE(store().getPhotosList().isEmpty());
  for (const char* folder : {"original", "old", "thumbnail", "metadata"}) {
    EXPECT_TRUE(QDir(path(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty()) << folder;
  }

  // An update whose result cannot be written reports it and keeps the entry as it was.
  const LibraryResult saved = save();
  ASSERT_TRUE(saved.ok());
  session().setPhotoName(saved.name);
  session().setFilterId(2);
  session().setOldImage(solid(Qt::green));
  AtomicFile::setFaultInjector([](AtomicFile::Step step, const QString& file) {
    return step == AtomicFile::Step::Write && file.contains("/old/") ? AtomicFile::Fault::Fail : AtomicFile::Fault::None;
  });
  EXPECT_FALSE(update(false).ok());
  AtomicFile::setFaultInjector(nullptr);
  EXPECT_EQ(colorOf(path("old/" + saved.name + ".png")), QColor(Qt::blue));
  EXPECT_EQ(readPlist(path("metadata/" + saved.name + ".plist")).value("filterId").toInt(), 0);

  // An update with no result image changes nothing.
  session().setOldImage(Image());
  EXPECT_FALSE(update(true).ok());
  EXPECT_EQ(colorOf(path("old/" + saved.name + ".png")), QColor(Qt::blue));
}

TEST_F(LibraryTest, GettersAndPathsFollowTheFixedLayout) {
  prepareSession();
  const LibraryResult saved = save();
  EXPECT_EQ(store().getOriginalPhotoForName(saved.name).bitmap().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(store().getOldPhotoForName(saved.name).bitmap().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(store().getOriginalThumbnailForName(saved.name).bitmap().size(), QSize(220, 330));
  EXPECT_EQ(store().getOldThumbnailForName(saved.name).bitmap().size(), QSize(220, 330));
  EXPECT_TRUE(store().getOldPhotoForName("1").isNull());
  EXPECT_EQ(store().getMetadataPathForName("n"), d_ + "/metadata/n.plist");
  EXPECT_EQ(store().getCachesPathForImageName("n", -3), caches_ + "/KelvoFilters/n--3.png");
  EXPECT_TRUE(QFileInfo(caches_ + "/KelvoFilters").isDir());

  // A garbage picture loads as nil.
  writeFile(path("old/" + saved.name + ".png"), "\x89PNG garbage");
  EXPECT_TRUE(store().getOldPhotoForName(saved.name).isNull());
}

TEST_F(LibraryTest, SaveNewPhotoWritesImagesAndThumbnailsNow) {
  session().setIsImageBank(true);
  const QString name = store().saveNewPhotoWithNormal(solid(Qt::red), Image());
  EXPECT_TRUE(QRegularExpression("^\\d{12}-IB$").match(name).hasMatch()) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(path("original/" + name + ".png")));
  EXPECT_FALSE(QFileInfo::exists(path("old/" + name + ".png")));
  EXPECT_TRUE(QFileInfo::exists(path("thumbnail/" + name + "-normal.png")));
  EXPECT_TRUE(QFileInfo::exists(path("thumbnail/" + name + "-old.png")));
  EXPECT_FALSE(QFileInfo::exists(path("metadata/" + name + ".plist")));
}

}  // namespace
