// The shapes the readers of the maker's documents expect, as a table of documents:
// well-formed JSON of the wrong shape is refused with a reason that names the key,
// and what the readers take as it comes (absent keys, truth values written as
// numbers, odd colours, fractions) stays allowed and is read as they read it.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "FakeMakerServer.h"
#include "core/promo/AdBannerView.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/SpecialAdChoice.h"
#include "core/promo/UpdateAlert.h"
#include "platform/ui/ViewController.h"

namespace {

enum class Reader { ProductList, AdBanner, SpecialAd, UpdateAlert };

const DocumentShape& shapeOf(Reader reader) {
  switch (reader) {
    case Reader::ProductList: return MoreAppsChecker::documentShape();
    case Reader::AdBanner: return AdBannerView::documentShape();
    case Reader::SpecialAd: return SpecialAdChoice::documentShape();
    case Reader::UpdateAlert: return UpdateAlert::documentShape();
  }
  std::abort();
}

TEST(DocumentShapeTest, EachReaderRefusesADocumentOfAnotherShape) {
  struct Case {
    Reader reader;
    const char* json;
    const char* problem;  // empty: the document has the shape
  };
  const Case cases[] = {
      {Reader::ProductList, R"({"enabled": true, "apps": [{"icon": "a.png", "urlScheme": "a", "new": true}]})", ""},
      {Reader::ProductList, R"({"enabled": false, "apps": null, "newColorStart": [1, 2, 3, 4], "x": {}})", ""},
      {Reader::ProductList, R"({"enabled": true, "apps": "notalist"})", R"("apps" is not an array)"},
      {Reader::ProductList, R"({"apps": []})", ""},
      {Reader::ProductList, R"({"enabled": 1, "apps": [{"new": 0, "free": 0.5}]})", ""},
      {Reader::ProductList, R"({"enabled": "yes", "apps": []})", R"("enabled" is not a boolean)"},
      {Reader::ProductList, R"({"enabled": true, "apps": [{"name": "A"}, 7]})", R"("apps"[1] is not an object)"},
      {Reader::ProductList, R"({"enabled": true, "apps": [{"name": "A"}, {"name": 5}]})",
       R"("apps"[1]."name" is not a string)"},
      {Reader::ProductList, R"({"enabled": true, "newShadowOpacity": "0.5"})", R"("newShadowOpacity" is not a number)"},
      {Reader::ProductList, R"({"enabled": true, "freeTextColor": "red"})", R"("freeTextColor" is not an array)"},

      {Reader::AdBanner, R"({"frequency-home": 3, "display-position-home": -1, "frequency-result": 2.5})", ""},
      {Reader::AdBanner, R"({"frequency-home": -2147483648})", R"("frequency-home" is not a whole number)"},
      {Reader::AdBanner, R"({"frequency-result": 1e300})", R"("frequency-result" is not a whole number)"},
      {Reader::AdBanner, R"({"display-position-home": 2147483648})", R"("display-position-home" is not a whole number)"},
      {Reader::AdBanner, R"({"ads-home": [{"id": "a", "action": ["x"]}]})", R"("ads-home"[0]."action" is not a string)"},
      {Reader::AdBanner, R"({"countries-filter-result": ["fr_FR", 3]})", R"("countries-filter-result"[1] is not a string)"},
      {Reader::AdBanner, R"({"enabled-result": "yes"})", R"("enabled-result" is not a boolean)"},

      {Reader::SpecialAd, R"({"enabled": true, "interval": 1e300, "apps": [{"id": "a", "enabled": false}]})", ""},
      {Reader::SpecialAd, R"({"interval": 300, "random": 0, "apps": [{"id": "a", "enabled": 1}]})", ""},
      {Reader::SpecialAd, R"({"enabled": true, "apps": {}})", R"("apps" is not an array)"},
      {Reader::SpecialAd, R"({"enabled": true, "interval": "300"})", R"("interval" is not a number)"},
      {Reader::SpecialAd, R"({"enabled": true, "apps": [{"id": 12, "enabled": true}]})", R"("apps"[0]."id" is not a string)"},

      {Reader::UpdateAlert, R"({"enabled": true, "lastVersion": "2.0", "en": {"message": 5}})", ""},
      {Reader::UpdateAlert, R"({"enabled": true, "lastVersion": 2})", R"("lastVersion" is not a string)"},
      {Reader::UpdateAlert, R"({"enabled": [true], "lastVersion": "2.0"})", R"("enabled" is not a boolean)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const QJsonObject document = QJsonDocument::fromJson(c.json).object();
    ASSERT_FALSE(document.isEmpty());
    const QString problem = shapeOf(c.reader).problemWith(document);
    if (QString(c.problem).isEmpty()) {
      EXPECT_EQ(problem, QString());
    } else {
      EXPECT_TRUE(problem.startsWith(c.problem)) << problem.toStdString();
    }
  }
  // The documents the fake maker's server gives out have the shapes.
  EXPECT_EQ(MoreAppsChecker::documentShape().problemWith(FakeMaker::appList({FakeMaker::app("selvik", true)})), "");
  EXPECT_EQ(SpecialAdChoice::documentShape().problemWith(FakeMaker::specialAd({})), "");
}

// What a reader gets: truth values written as numbers become booleans, inside the
// entries too, and a missing switch stays missing (its reader takes it as off).
TEST(DocumentShapeTest, TruthValuesWrittenAsNumbersAreReadAsBooleans) {
  QString problem;
  const QJsonObject list = MoreAppsChecker::documentShape().read(
      QJsonDocument::fromJson(R"({"enabled": 1, "apps": [{"new": 0, "free": 2}, {"new": true}], "x": 1})").object(), &problem);
  EXPECT_EQ(problem, QString());
  EXPECT_EQ(list.value("enabled"), QJsonValue(true));
  EXPECT_EQ(list.value("x"), QJsonValue(1));  // a key no reader reads stays as it came
  const QJsonArray apps = list.value("apps").toArray();
  ASSERT_EQ(apps.size(), 2);
  EXPECT_EQ(apps[0].toObject().value("new"), QJsonValue(false));
  EXPECT_EQ(apps[0].toObject().value("free"), QJsonValue(true));
  EXPECT_EQ(apps[1].toObject().value("new"), QJsonValue(true));

  const QJsonObject special =
      SpecialAdChoice::documentShape().read(QJsonDocument::fromJson(R"({"enabled-admob": 0.0})").object(), &problem);
  EXPECT_EQ(problem, QString());
  EXPECT_FALSE(special.contains("enabled"));
  EXPECT_EQ(special.value("enabled-admob"), QJsonValue(false));
}

}  // namespace
