#include "LibraryTestFixture.h"

namespace {

const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

struct MetadataCase {
  const char* what;
  QByteArray file;  // the whole file, or a dictionary body when it starts with "<key>"
  PointF eyeL;
  PointF mouth;
  int filterId;
  const char* effectVersion;  // nullptr: nil
  bool haveMetadata;
};

QByteArray fileOf(const MetadataCase& c) {
  if (!c.file.startsWith("<key>")) return c.file;
  return QByteArray(kHead) + "<dict>\n" + c.file + "</dict>\n</plist>\n";
}

const MetadataCase kCases[] = {
    {"only some keys", "<key>eyeLPosX</key><real>5.5</real><key>effectVersion</key><string>mustache1</string>",
     {5.5f, 0}, {}, 0, "mustache1", true},
    {"numbers as strings", "<key>eyeLPosX</key><string>12.5</string><key>eyeLPosY</key><string> 3e1px</string>"
     "<key>filterId</key><string>7</string>", {12.5f, 30.f}, {}, 7, nullptr, true},
    {"strings that are no numbers", "<key>eyeLPosX</key><string>abc</string><key>filterId</key><string></string>",
     {}, {}, 0, nullptr, true},
    {"a real filter id", "<key>filterId</key><real>2.9</real>", {}, {}, 2, nullptr, true},
    {"a negative real filter id", "<key>filterId</key><real>-2.9</real>", {}, {}, -2, nullptr, true},
    {"an integer coordinate", "<key>mouthPosX</key><integer>40</integer><key>mouthPosY</key><integer>-3</integer>",
     {}, {40.f, -3.f}, 0, nullptr, true},
    {"booleans", "<key>filterId</key><true/><key>eyeLPosX</key><false/>", {}, {}, 1, nullptr, true},
    {"containers and data where numbers belong",
     "<key>eyeLPosX</key><array><real>1</real></array><key>eyeLPosY</key><dict/>"
     "<key>filterId</key><data>AAEC</data><key>effectVersion</key><integer>3</integer>",
     {}, {}, 0, nullptr, true},
    {"values out of range", "<key>filterId</key><integer>99999999999</integer><key>eyeLPosX</key><real>1e300</real>",
     {}, {}, 2147483647, nullptr, true},
    {"an empty dictionary", "<key>unrelated</key><string>x</string>", {}, {}, 0, nullptr, true},
    // The points the cut file lost are not placed: back to the markers for them.
    {"truncated inside a value",
     QByteArray(kHead) + "<dict><key>eyeLPosX</key><real>8</real><key>mouthPosX</key><real>4",
     {8.f, 0}, {}, 0, nullptr, false},
    {"an array instead of a dictionary", QByteArray(kHead) + "<array><real>1</real></array></plist>",
     {}, {}, 0, "before", false},
    {"garbage", QByteArray("\x00\xff garbage \x13", 12), {}, {}, 0, "before", false},
    {"an empty file", QByteArray(), {}, {}, 0, "before", false},
    {"a damaged binary list", QByteArray("bplist00garbage"), {}, {}, 0, "before", false},
};

TEST_F(LibraryTest, MetadataOfAnyShapeLoadsAsFarAsItCanBeRead) {
  prepareSession();
  const LibraryResult saved = save(false);
  ASSERT_TRUE(saved.ok());
  for (const MetadataCase& c : kCases) {
    SCOPED_TRACE(c.what);
    writeFile(path("metadata/" + saved.name + ".plist"), fileOf(c));
    session().setEffectVersion("before");
    session().setEyeLPos({77, 77});
    session().setFilterId(77);
    ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(saved.name));
    EXPECT_EQ(session().eyeLPos(), c.eyeL);
    EXPECT_EQ(session().mouthPos(), c.mouth);
    EXPECT_EQ(session().filterId(), c.filterId);
    EXPECT_EQ(session().haveMetadata(), c.haveMetadata);
    if (c.effectVersion) {
      EXPECT_EQ(session().effectVersion(), QString::fromLatin1(c.effectVersion));
    } else {
      EXPECT_TRUE(session().effectVersion().isNull());
    }
  }
}

TEST_F(LibraryTest, UpdatingTruncatedMetadataRewritesItWhole) {
  prepareSession();
  const LibraryResult saved = save();
  const QString file = path("metadata/" + saved.name + ".plist");
  writeFile(file, QByteArray(kHead) + "<dict><key>filterId</key><integer>6</integer><key>eyeLPosX</key><real>1");
  session().setPhotoName(saved.name);
  session().setFilterId(9);
  session().setOldImage(solid(Qt::green));
  ASSERT_TRUE(update(true).ok());
  // The previous filter was still readable: the replaced result is cached under it.
  EXPECT_EQ(colorOf(cachePath(saved.name, 6)), QColor(Qt::blue));
  ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(saved.name));
  EXPECT_EQ(session().filterId(), 9);
  EXPECT_EQ(session().eyeLPos(), PointF(10.5f, 20.25f));
}

// What a filter's result left out (a hat kept the head from being made bald) stays
// with that filter's result while it is the entry's own and once it is cached, so
// that the result can say it again when it is shown from the library. New markers
// make the filters' results anew: their notices go with the cached pictures.
TEST_F(LibraryTest, AFiltersNoticeStaysWithItsResultAndItsCache) {
  prepareSession();
  const LibraryResult saved = save();
  ASSERT_TRUE(saved.ok());
  session().setPhotoName(saved.name);
  const auto storeFilter = [&](int filterId, const char* notice) {
    session().setFilterId(filterId);
    session().setResultNotice(QString::fromLatin1(notice));
    session().setOldImage(solid(filterId == 5 ? Qt::green : Qt::yellow));
    return update(true).ok();
  };
  const auto loadedNotice = [&] {
    session().setResultNotice(QStringLiteral("before"));
    EXPECT_TRUE(store().loadCurrentChoiceManagerWithName(saved.name));
    return session().resultNotice();
  };

  ASSERT_TRUE(storeFilter(5, "bald hat"));
  EXPECT_EQ(store().getNoticeForName(saved.name, 5), "bald hat");
  EXPECT_EQ(loadedNotice(), "bald hat");
  // Another filter: its result is whole, and the cached one keeps its notice.
  ASSERT_TRUE(storeFilter(1, ""));
  EXPECT_TRUE(QFileInfo::exists(cachePath(saved.name, 5)));
  EXPECT_EQ(store().getNoticeForName(saved.name, 5), "bald hat");
  EXPECT_EQ(store().getNoticeForName(saved.name, 1), "");
  EXPECT_EQ(loadedNotice(), "");
  // The same filter made whole (the hat gone) forgets it.
  ASSERT_TRUE(storeFilter(5, ""));
  EXPECT_EQ(store().getNoticeForName(saved.name, 5), "");
  ASSERT_TRUE(storeFilter(5, "bald hat"));

  std::optional<LibraryResult> kept;
  store().keepCurrentChoiceManagerMarkers([&](const LibraryResult& r) { kept = r; });
  ASSERT_TRUE(finish(kept).ok());
  EXPECT_EQ(store().getNoticeForName(saved.name, 5), "");
  ASSERT_TRUE(store().getMetadataForName(saved.name).has_value());
  EXPECT_FALSE(store().getMetadataForName(saved.name)->contains("filterNotices"));

  // Notices of other shapes than a dictionary of strings are none.
  for (const char* body : {"<key>filterId</key><integer>5</integer><key>filterNotices</key><string>bald hat</string>",
                           "<key>filterId</key><integer>5</integer><key>filterNotices</key><dict><key>5</key>"
                           "<integer>3</integer></dict>",
                           "<key>filterId</key><integer>5</integer><key>filterNotices</key><array/>"}) {
    SCOPED_TRACE(body);
    writeFile(path("metadata/" + saved.name + ".plist"), QByteArray(kHead) + "<dict>" + body + "</dict></plist>");
    EXPECT_EQ(store().getNoticeForName(saved.name, 5), "");
    EXPECT_EQ(loadedNotice(), "");
  }
  EXPECT_EQ(store().getNoticeForName(QStringLiteral("../escape"), 5), "");
}

}  // namespace
