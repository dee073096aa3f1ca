#include <QDateTime>
#include <QPointF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "BinaryPlistBuilder.h"
#include "TestFiles.h"
#include "platform/PropertyList.h"

namespace {

QVariantMap sample() {
  QVariantMap inner{{"flag", true}, {"bytes", QByteArray("\x00\x01\xff", 3)}};
  return QVariantMap{
      {"int", QVariant::fromValue<qint64>(-7)},
      {"big", QVariant::fromValue<qint64>(1LL << 40)},
      {"real", 0.1},
      {"float", QVariant::fromValue(123.456f)},
      {"text", QStringLiteral("caf\u00e9 & <b>")},
      {"list", QVariantList{1, QStringLiteral("two"), 3.5}},
      {"inner", inner},
      {"date", QDateTime::fromString("2012-03-04T05:06:07Z", Qt::ISODate)},
  };
}

TEST(PropertyListTest, XmlRoundTripKeepsEveryType) {
  QString error;
  QByteArray xml = PropertyList::toXml(sample(), &error);
  ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
  EXPECT_TRUE(xml.startsWith("<?xml"));
  PropertyListReadResult read = PropertyList::fromData(xml);
  ASSERT_TRUE(read.ok()) << read.error.toStdString();
  QVariantMap map = read.value.toMap();
  EXPECT_EQ(map["int"].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(map["int"].toLongLong(), -7);
  EXPECT_EQ(map["big"].toLongLong(), 1LL << 40);
  EXPECT_EQ(map["real"].metaType().id(), QMetaType::Double);
  EXPECT_EQ(map["real"].toDouble(), 0.1);
  // A float is stored as its exact double value and reads back as the same float.
  EXPECT_EQ(static_cast<float>(map["float"].toDouble()), 123.456f);
  EXPECT_EQ(map["text"].toString(), QStringLiteral("caf\u00e9 & <b>"));
  EXPECT_EQ(map["list"].toList(), (QVariantList{QVariant::fromValue<qint64>(1), "two", 3.5}));
  EXPECT_EQ(map["inner"].toMap()["flag"], QVariant(true));
  EXPECT_EQ(map["inner"].toMap()["bytes"].toByteArray(), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(map["date"].toDateTime(), sample()["date"].toDateTime());
}

TEST(PropertyListTest, RefusesValuesAListCannotHold) {
  QString error;
  EXPECT_TRUE(PropertyList::toXml(QVariantMap{{"p", QVariant::fromValue(QPointF(1, 2))}}, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(PropertyList::toXml(QVariantMap{{"nan", std::nan("")}}, &error).isEmpty());
}

TEST(PropertyListTest, TruncatedXmlReadsTheWholeEntriesBeforeTheCut) {
  QVariantMap map{{"a", 1}, {"b", QStringLiteral("bee")}, {"c", 2.5}, {"d", QVariantList{1, 2}}};
  QByteArray xml = PropertyList::toXml(map);
  const int cut = xml.indexOf("<key>c</key>") + 14;  // inside c's value
  PropertyListReadResult read = PropertyList::fromData(xml.left(cut));
  EXPECT_FALSE(read.ok());
  QVariantMap partial = read.value.toMap();
  EXPECT_EQ(partial.value("a").toLongLong(), 1);
  EXPECT_EQ(partial.value("b").toString(), QStringLiteral("bee"));
  EXPECT_FALSE(partial.contains("c"));
  EXPECT_FALSE(partial.contains("d"));
}

TEST(PropertyListTest, GarbageEmptyAndHugeInputsGiveAnErrorAndNoValue) {
  const QByteArray inputs[] = {
      QByteArray(),
      QByteArray("not a property list at all"),
      QByteArray("bplist00\x01\x02\x03 broken"),
      QByteArray("<?xml version=\"1.0\"?><plist><dict><key>k</key>"),
      QByteArray(PropertyList::kMaxFileBytes + 1, ' '),
  };
  for (const QByteArray& input : inputs) {
    PropertyListReadResult read = PropertyList::fromData(input);
    EXPECT_FALSE(read.ok()) << input.left(40).toStdString();
    EXPECT_TRUE(read.value.toMap().isEmpty());
  }
}

TEST(PropertyListTest, DeepNestingIsRefusedWithoutCrashing) {
  QByteArray xml = "<?xml version=\"1.0\"?><plist>";
  for (int i = 0; i < 100000; ++i) xml += "<array>";
  for (int i = 0; i < 100000; ++i) xml += "</array>";
  xml += "</plist>";
  PropertyListReadResult read = PropertyList::fromData(xml);
  EXPECT_FALSE(read.ok());
}

// A dictionary of every scalar type, a shared string, and an array long enough for
// the extended count form.
QByteArray wellFormedBinary() {
  BinaryPlistBuilder b;
  const int root = b.add({});
  const int kText = b.add(BinaryPlistBuilder::ascii("text"));
  const int kName = b.add(BinaryPlistBuilder::utf16(QStringLiteral("caf\u00e9")));
  const int kList = b.add(BinaryPlistBuilder::ascii("list"));
  const int kFlag = b.add(BinaryPlistBuilder::ascii("flag"));
  const int kNumber = b.add(BinaryPlistBuilder::ascii("number"));
  const int shared = b.add(BinaryPlistBuilder::ascii("shared"));
  const int number = b.add(BinaryPlistBuilder::real(2.5));
  QList<int> many;
  for (int i = 0; i < 20; ++i) many.append(b.add(BinaryPlistBuilder::integer(i - 3)));
  const int list = b.add(BinaryPlistBuilder::array(many));
  const int flag = b.add(BinaryPlistBuilder::boolean(true));
  b.set(root, BinaryPlistBuilder::dict({kText, kName, kList, kFlag, kNumber}, {shared, shared, list, flag, number}));
  return b.build(root);
}

TEST(PropertyListTest, ReadsAWellFormedBinaryList) {
  PropertyListReadResult read = PropertyList::fromData(wellFormedBinary());
  ASSERT_TRUE(read.ok()) << read.error.toStdString();
  const QVariantMap map = read.value.toMap();
  EXPECT_EQ(map.value("text").toString(), "shared");
  EXPECT_EQ(map.value(QStringLiteral("caf\u00e9")).toString(), "shared");
  EXPECT_EQ(map.value("number").toDouble(), 2.5);
  EXPECT_EQ(map.value("flag"), QVariant(true));
  const QVariantList list = map.value("list").toList();
  ASSERT_EQ(list.size(), 20);
  EXPECT_EQ(list.front().toLongLong(), -3);
  EXPECT_EQ(list.back().toLongLong(), 16);
}

// 100,000 arrays, each holding the next: about 900 KB.
QByteArray deeplyNestedBinary(int depth) {
  BinaryPlistBuilder b;
  for (int i = 0; i < depth - 1; ++i) b.add(BinaryPlistBuilder::array({i + 1}));
  b.add(BinaryPlistBuilder::array({}));
  return b.build(0);
}

// Each level refers twice to the next: a tree of 2^64 values in a few hundred bytes.
QByteArray exponentialBinary() {
  BinaryPlistBuilder b;
  for (int i = 0; i < 64; ++i) b.add(BinaryPlistBuilder::array({i + 1, i + 1}));
  b.add(BinaryPlistBuilder::boolean(true));
  return b.build(0);
}

QByteArray cyclicBinary() {
  BinaryPlistBuilder b;
  const int root = b.add({});
  const int key = b.add(BinaryPlistBuilder::ascii("self"));
  b.set(root, BinaryPlistBuilder::dict({key}, {root}));
  return b.build(root);
}

QByteArray binaryDict(const QByteArray& key, const QByteArray& value) {
  BinaryPlistBuilder b;
  b.add(BinaryPlistBuilder::dict({1}, {2}));
  b.add(key);
  b.add(value);
  return b.build(0);
}

const char* kXmlHead = "<?xml version=\"1.0\"?><plist version=\"1.0\">";

TEST(PropertyListTest, ListsThatWouldCrashTheParserAreRefusedUnread) {
  const QString nulText = QString("a") + QChar(0) + QChar(0xe9);
  struct Case {
    const char* what;
    QByteArray data;
  };
  const Case cases[] = {
      {"a NUL inside an XML string",
       QByteArray(kXmlHead) + "<dict><key>effectVersion</key><string>x" + QByteArray(1, '\0') + "y</string></dict></plist>"},
      {"a NUL inside an XML key", QByteArray(kXmlHead) + "<dict><key>a" + QByteArray(1, '\0') + "b</key><true/></dict></plist>"},
      {"a NUL inside a binary UTF-16 key", binaryDict(BinaryPlistBuilder::utf16(nulText), BinaryPlistBuilder::boolean(true))},
      {"a NUL inside a binary ASCII key",
       binaryDict(BinaryPlistBuilder::ascii(QByteArray("a\0b", 3)), BinaryPlistBuilder::boolean(true))},
      {"a NUL inside a binary UTF-16 string", binaryDict(BinaryPlistBuilder::ascii("k"), BinaryPlistBuilder::utf16(nulText))},
      {"a key that is no string", binaryDict(BinaryPlistBuilder::integer(3), BinaryPlistBuilder::boolean(true))},
      {"100,000 nested binary arrays", deeplyNestedBinary(100000)},
      {"references that double at each level", exponentialBinary()},
      {"a dictionary that holds itself", cyclicBinary()},
      {"300,000 XML arrays never closed", QByteArray(kXmlHead) + QByteArray("<array>").repeated(300000)},
      {"100,000 nested XML dictionaries",
       QByteArray(kXmlHead) + QByteArray("<dict><key>k</key>").repeated(100000) + QByteArray("</dict>").repeated(100000) + "</plist>"},
      {"a reference past the last object", [] {
         QByteArray data = binaryDict(BinaryPlistBuilder::ascii("k"), BinaryPlistBuilder::boolean(true));
         data[10] = char(0x7f);  // the dictionary's key reference
         return data;
       }()},
      {"a trailer that claims more objects than the file holds", [] {
         QByteArray data = wellFormedBinary();
         data[data.size() - 17] = char(0x7f);
         return data;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropertyListReadResult read = PropertyList::fromData(c.data);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.value.toMap().isEmpty());
  }
}

TEST(PropertyListTest, NestingUpToTheLimitIsRead) {
  QByteArray xml = QByteArray(kXmlHead) + QByteArray("<array>").repeated(500) + "<true/>" +
                   QByteArray("</array>").repeated(500) + "</plist>";
  EXPECT_TRUE(PropertyList::fromData(xml).ok());
  EXPECT_TRUE(PropertyList::fromData(deeplyNestedBinary(500)).ok());
}

TEST(PropertyListTest, StringsWithANulAreNotWritten) {
  QString error;
  const QString nul = QString("a") + QChar(0) + "b";
  EXPECT_TRUE(PropertyList::toXml(QVariantMap{{"k", nul}}, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(PropertyList::toXml(QVariantMap{{nul, 1}}, &error).isEmpty());
}

TEST(PropertyListTest, ReadFileRefusesWhatIsNoRegularFileWithoutWaiting) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo.plist");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Opening a FIFO for reading waits for a writer: a reader that tried would never
  // come back, so this read runs aside and is freed by a writer if it hangs.
  auto read = std::async(std::launch::async, [&] { return PropertyList::readFile(fifo); });
  if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO waits for a writer";
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_FALSE(read.get().ok());
  EXPECT_FALSE(PropertyList::readFile(dir.path()).ok());
}

TEST(PropertyListTest, ReadFileReportsAMissingFile) {
  QTemporaryDir dir;
  PropertyListReadResult read = PropertyList::readFile(dir.filePath("missing.plist"));
  EXPECT_FALSE(read.ok());
  EXPECT_FALSE(read.value.isValid());
}

}  // namespace
