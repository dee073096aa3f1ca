#include <QDateTime>
#include <QPointF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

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
      QByteArray("bplist00\x01\x02\x03 broken", 20),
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

TEST(PropertyListTest, ReadFileReportsAMissingFile) {
  QTemporaryDir dir;
  PropertyListReadResult read = PropertyList::readFile(dir.filePath("missing.plist"));
  EXPECT_FALSE(read.ok());
  EXPECT_FALSE(read.value.isValid());
}

}  // namespace
