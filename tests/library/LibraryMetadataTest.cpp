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

}  // namespace
