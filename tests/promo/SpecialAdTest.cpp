// Preparing the special ad against a fake maker's server: when it is due (the
// library, the interval and the foreground clock), the alternation of network
// interstitials and demonstrations, the walk over the product table for scripted
// documents, and the demonstration's effect run in the background, cancelled, or
// giving no picture.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "SpecialAdTestSupport.h"
#include "core/promo/ResultPromotionPiece.h"
#include "engine/SequenceRandomSource.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"

namespace {

using Kind = AdNetwork::Kind;

TEST_F(SpecialAdTest, ADemonstrationIsPreparedOnlyWithTwoResultsAndTheIntervalPassed) {
  const QString accumulated = KelvoSpecialAdViewController::kSpecialAdTimeAccumulated;
  const QString lastActive = KelvoSpecialAdViewController::kLastDidBecomeActive;
  struct Case {
    const char* name;
    int entries;
    double accumulated;
    bool hasLastActive;
    double inFrontFor;  // now - "lastDidBecomeActive"
    bool prepared;
  };
  const Case cases[] = {
      {"one result", 1, 1000, false, 0, false},
      {"299 s", 2, 299, false, 0, false},
      {"300 s", 2, 300, false, 0, true},
      {"200 s and 100 s now", 2, 200, true, 100, true},
      {"200 s and 99 s now", 2, 200, true, 99, false},
      {"no activation recorded", 2, 0, false, 0, false},
      {"activation in the future", 2, 0, true, -1000, false},
  };
  int saved = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (saved < c.entries) addEntries(c.entries - saved);
    saved = std::max(saved, c.entries);
    defaults().setDouble(c.accumulated, accumulated);
    if (c.hasLastActive) {
      defaults().setDouble(kStartDate - c.inFrontFor, lastActive);
    } else {
      defaults().removeObjectForKey(lastActive);
    }
    KelvoSpecialAdViewController* ad = prepare();
    EXPECT_EQ(!made.isEmpty(), c.prepared);
    EXPECT_EQ(ad->isAvailable(), c.prepared);
  }
  EXPECT_EQ(maker_.downloads(FakeMaker::kSpecialAdPath), 1);  // once a day
}

TEST_F(SpecialAdTest, InterstitialsAndDemonstrationsTakeTurns) {
  addEntries(2);
  NavigationController* nav = showStack(screen("home"));
  network_.fills[Kind::Interstitial] = true;
  // Shows the prepared ad as the result screen does, then closes it.
  const auto show = [&](KelvoSpecialAdViewController* ad) {
    nav->pushViewController(ad_, false);
    clock_.advance(0.1);
    if (ad->isAdMob()) network_.closeInterstitial();
    clock_.advance(1.5);
    if (ad->closeButton()) ad->close();
    clock_.advance(1.0);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
  };
  maker_.setSpecialAd(FakeMaker::specialAd(allIds(), 300, false, true, true));
  const bool expectedAdMob[] = {false, true, false, true};
  for (bool adMob : expectedAdMob) {
    KelvoSpecialAdViewController* ad = prepare();
    ASSERT_TRUE(ad->isAvailable());
    EXPECT_EQ(ad->isAdMob(), adMob);
    EXPECT_EQ(made.size(), adMob ? 0 : 1);
    show(ad);
    EXPECT_EQ(defaults().boolForKey(KelvoSpecialAdViewController::kSpecialAdLastAdMob), adMob);
    defaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
  }
  EXPECT_EQ(network_.shown, 2);

  // Only the interstitial enabled: always the interstitial.
  maker_.setSpecialAd(FakeMaker::specialAd(allIds(), 300, false, false, true));
  passTime(86401);
  for (int i = 0; i < 2; ++i) {
    KelvoSpecialAdViewController* ad = prepare();
    EXPECT_TRUE(ad->isAdMob());
    show(ad);
    defaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
  }

  // After a demonstration, an interstitial that does not come leaves the ad
  // unavailable and makes the next one a demonstration again.
  maker_.setSpecialAd(FakeMaker::specialAd(allIds(), 300, false, true, true));
  passTime(86401);
  defaults().setBool(false, KelvoSpecialAdViewController::kSpecialAdLastAdMob);
  network_.fills[Kind::Interstitial] = false;
  KelvoSpecialAdViewController* failed = prepare();
  EXPECT_TRUE(failed->isAdMob());
  EXPECT_FALSE(failed->isAvailable());
  EXPECT_TRUE(defaults().boolForKey(KelvoSpecialAdViewController::kSpecialAdLastAdMob));
  EXPECT_FALSE(prepare()->isAdMob());
}

TEST_F(SpecialAdTest, TheWalkOverTheProductTableFindsTheProductToShow) {
  const QList<QVariantMap> rows = SpecialAdChoice::products();
  struct Case {
    const char* name;
    QStringList enabled;   // schemes enabled in the document
    QStringList disabled;  // schemes listed as disabled; the others are left out
    bool random;
    uint32_t randomNumber;
    QString last;  // scheme
    QStringList installed;
    QString chosen;  // scheme, empty for none
    int passes;
  };
  const QStringList all = {"ravelle", "selvik", "tarvek", "kaplin", "zorvan", "fenwix"};
  const QStringList ravelle = {"ravelle"};
  const Case cases[] = {
      {"in order after this product", all, ravelle, false, 0, "tarvek", {}, "kaplin", 1},
      {"in order from the first", all, ravelle, false, 0, "", {}, "ravelle", 1},
      {"after the last row", all, ravelle, false, 0, "fenwix", {}, "ravelle", 1},
      {"installed ones are passed", all, ravelle, false, 0, "", {"ravelle", "selvik"}, "tarvek", 3},
      {"random start", all, ravelle, true, 10, "", {}, "zorvan", 1},
      {"random start on the last shown", {"selvik", "tarvek"}, ravelle, true, 7, "selvik", {}, "tarvek", 2},
      {"the only one may repeat", {"selvik"}, ravelle, true, 7, "selvik", {}, "selvik", 1},
      // A row the document leaves out leads back to the first row...
      {"back to the first row", {"ravelle", "selvik", "kaplin", "zorvan", "fenwix"}, {}, false, 0, "selvik",
       {"ravelle"}, "selvik", 3},
      // ... and a walk that comes back to a row it tried ends with nothing.
      {"only a later row listed", {"zorvan"}, {}, false, 0, "", {}, "", 1},
      {"left out after a disabled row", {"fenwix"}, ravelle, false, 0, "", {}, "", 2},
      {"random start on the last shown, then back", {"selvik", "zorvan"}, ravelle, true, 7, "selvik", {}, "", 3},
      {"all installed or disabled", {"selvik", "kaplin"}, ravelle, false, 0, "", {"selvik", "kaplin"}, "", 3},
      {"every product installed", all, {}, false, 0, "", all, "", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonArray apps;
    for (const QString& s : c.enabled) apps.append(QJsonObject{{"id", idOf(qPrintable(s))}, {"enabled", true}});
    for (const QString& s : c.disabled) apps.append(QJsonObject{{"id", idOf(qPrintable(s))}, {"enabled", false}});
    const QJsonObject document{{"random", c.random}, {"apps", apps}};
    SequenceRandomSource random({c.randomNumber});
    const SpecialAdChoice::Walk walk = SpecialAdChoice::chooseProduct(
        rows, document, c.last.isEmpty() ? QString() : idOf(qPrintable(c.last)), random,
        [&](const QVariantMap& row) { return c.installed.contains(row.value("urlScheme").toString()); });
    EXPECT_EQ(walk.row.value("urlScheme").toString(), c.chosen);
    EXPECT_EQ(walk.passes, c.passes);
  }
  // The table's rows and what follows each.
  EXPECT_EQ(rows.size(), 6);
  EXPECT_EQ(rows[2].value("name").toString(), "Tarvek");
  EXPECT_EQ(rows[3].value("class").toString(), "KaplinTransformation");
  EXPECT_EQ(rows[3].value("iconURL").toString(), server_.baseUrl() + "/data/icons/icon_kaplin_57.png");
  EXPECT_EQ(SpecialAdChoice::rowAfter(rows, idOf("fenwix")).value("name").toString(), "Ravelle");
  EXPECT_EQ(SpecialAdChoice::rowAfter(rows, QString()).value("name").toString(), "Ravelle");
}

TEST_F(SpecialAdTest, TheChosenProductsEffectRunsOnTheSessionsPhoto) {
  addEntries(2);
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("selvik"), idOf("zorvan")}));
  LogCapture log;
  KelvoSpecialAdViewController* ad = prepare();
  ASSERT_EQ(made, QStringList{"SelvikTransformation"});
  EXPECT_EQ(madePhotos.last().bitmap().cacheKey(), ChoicesManager::sharedManager().originalImage().bitmap().cacheKey());
  EXPECT_TRUE(ad->isAvailable());
  EXPECT_EQ(ad->currentTransformationInfos().value("name").toString(), "Selvik");
  EXPECT_EQ(ad->transormationImage().size(), SizeF(96, 144));
  EXPECT_TRUE(log.contains("IS AVAILABLE SelvikTransformation"));
  // The next one goes on from the product shown last.
  defaults().setString(idOf("selvik"), KelvoSpecialAdViewController::kSpecialAdLastTransformation);
  prepare();
  EXPECT_EQ(made, QStringList{"ZorvanTransformation"});
}

TEST_F(SpecialAdTest, NothingIsPreparedWhenNoProductQualifies) {
  addEntries(2);
  desktop_.installed << "selvik" << "kaplin";
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("selvik"), idOf("kaplin")}));
  LogCapture log;
  KelvoSpecialAdViewController* ad = prepare();
  EXPECT_TRUE(made.isEmpty());
  EXPECT_FALSE(ad->isAvailable());
  EXPECT_TRUE(log.contains("Infinity loop in special ad transformation choosing"));
  EXPECT_TRUE(defaults().objectForKey(KelvoSpecialAdViewController::kSpecialAdLastAdMob).isValid());
  EXPECT_FALSE(defaults().boolForKey(KelvoSpecialAdViewController::kSpecialAdLastAdMob));
}

TEST_F(SpecialAdTest, TheFaceBlendNeedsTheEntrysPhotoAndMarkers) {
  const QStringList names = addEntries(2);
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("kaplin")}));
  KelvoSpecialAdViewController* ad = prepare();
  EXPECT_TRUE(made.isEmpty());  // the entry has no metadata file
  EXPECT_FALSE(ad->isAvailable());

  QFile metadata(LibraryManager::sharedManager().getMetadataPathForName(names.last()));
  ASSERT_TRUE(metadata.open(QIODevice::WriteOnly));
  metadata.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>eyeLPosX</key><real>30</real><key>eyeLPosY</key><real>50</real>
<key>eyeRPosX</key><real>66</real><key>eyeRPosY</key><real>50</real>
<key>mouthPosX</key><real>48</real><key>mouthPosY</key><real>95</real>
<key>chinPosX</key><real>48</real><key>chinPosY</key><real>125</real>
</dict></plist>)");
  metadata.close();
  ad = prepare();
  ASSERT_EQ(made, QStringList{"KaplinTransformation"});
  // The entry's own original, with the markers of its file.
  EXPECT_EQ(madePhotos.last().bitmap().pixelColor(1, 1), QColor(40, 90, 160));
  EXPECT_EQ(madeSessions.last().eyeRPos, PointF(66, 50));
  EXPECT_EQ(madeSessions.last().chinPos, PointF(48, 125));
  EXPECT_TRUE(ad->isAvailable());
}

TEST_F(SpecialAdTest, ALateOrEmptyDemonstrationIsNotShown) {
  addEntries(2);
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("selvik")}));
  // Given up before the effect finished: dropped, and the next ad may check again.
  ad_ = KelvoSpecialAdViewController::create();
  waitUntil(networkIdle);
  ASSERT_TRUE(KelvoSpecialAdViewController::otherIterationIsRunning());
  std::weak_ptr<KelvoSpecialAdViewController> cancelled = ad_;
  ad_->setIsCanceled(true);
  ad_.reset();
  LogCapture log;
  // While it runs, a new special ad does not even look.
  auto second = KelvoSpecialAdViewController::create();
  EXPECT_TRUE(log.contains("otherIterationIsRunning 1"));
  waitForDemonstration();
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(log.contains("SPECIAL AD CANCELED"));
  EXPECT_TRUE(cancelled.expired());
  EXPECT_FALSE(second->isAvailable());

  // An effect that gives no picture leaves nothing to frame.
  effects = Effects::Empty;
  KelvoSpecialAdViewController* empty = prepare();
  EXPECT_EQ(made, QStringList{"SelvikTransformation"});
  EXPECT_FALSE(empty->isAvailable());
  // An unknown effect starts nothing.
  effects = Effects::None;
  EXPECT_FALSE(prepare()->isAvailable());
  EXPECT_FALSE(KelvoSpecialAdViewController::otherIterationIsRunning());
  // Nor does a photo whose markers were never placed.
  effects = Effects::Plain;
  ChoicesManager::sharedManager().resetMarkers();
  EXPECT_FALSE(prepare()->isAvailable());
  EXPECT_TRUE(made.isEmpty());
}

// A result screen prepares again after each new entry it keeps (a filter's result
// kept once the library could not keep the first): the ad under way, or ready, stays.
TEST_F(SpecialAdTest, PreparingAgainKeepsTheAdUnderWayOrReady) {
  addEntries(2);
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("selvik")}));
  ResultPromotionPiece piece(nullptr);
  piece.prepareSpecialAd();
  waitUntil(networkIdle);
  ASSERT_TRUE(KelvoSpecialAdViewController::otherIterationIsRunning());
  piece.prepareSpecialAd();
  waitForDemonstration();
  settle();
  EXPECT_TRUE(piece.specialAdIsAvailable()) << "the ad under way was dropped for one that never looked";
  piece.prepareSpecialAd();
  EXPECT_TRUE(piece.specialAdIsAvailable());
  EXPECT_EQ(made, QStringList{"SelvikTransformation"});
  EXPECT_NE(piece.takeSpecialAd(), nullptr);
}

TEST_F(SpecialAdTest, ADocumentOfAnotherShapeLeavesTheCachedOneInUse) {
  addEntries(2);
  maker_.setSpecialAd(FakeMaker::specialAd({idOf("selvik")}));
  ASSERT_TRUE(prepare()->isAvailable());
  const QByteArray shapes[] = {R"({"enabled": true, "interval": 0, "enabled-special-ad": true, "apps": {}})",
                               R"({"enabled": "true", "apps": []})"};
  for (const QByteArray& text : shapes) {
    SCOPED_TRACE(text.toStdString());
    server_.serve(FakeMaker::kSpecialAdPath, FakeHttpServer::Response::json(text));
    passTime(86401);
    LogCapture log;
    const int downloads = maker_.downloads(FakeMaker::kSpecialAdPath);
    KelvoSpecialAdViewController* ad = prepare();
    EXPECT_EQ(maker_.downloads(FakeMaker::kSpecialAdPath), downloads + 1);
    EXPECT_TRUE(log.contains("Error the document's") && log.contains("(special ad)")) << log.lines().join("|").toStdString();
    EXPECT_TRUE(ad->isAvailable());
    EXPECT_EQ(made, QStringList{"SelvikTransformation"});
  }
}

// The maker switches the special ad off by leaving "enabled" out, and may write its
// truth values as numbers: both documents are read as they stand.
TEST_F(SpecialAdTest, TheDocumentIsReadAsItStandsWithoutItsSwitchOrWithNumbersForTruth) {
  addEntries(2);
  ASSERT_TRUE(prepare()->isAvailable());
  const QJsonObject document = FakeMaker::specialAd({idOf("selvik")}, 0.0);
  QJsonObject noSwitch = document;
  noSwitch.remove("enabled");
  // Every truth value, the entries' too, as 1 or 0.
  const auto numbers = [](const QJsonObject& object, const auto& self) -> QJsonObject {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
      QJsonValue value = it.value();
      if (value.isBool()) value = value.toBool() ? 1 : 0;
      if (value.isArray()) {
        QJsonArray items;
        for (const QJsonValue& item : value.toArray()) items.append(self(item.toObject(), self));
        value = items;
      }
      out.insert(it.key(), value);
    }
    return out;
  };
  struct Case {
    const char* what;
    QJsonObject document;
    bool available;
  };
  const Case cases[] = {{"no switch", noSwitch, false}, {"numbers", numbers(document, numbers), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    maker_.setSpecialAd(c.document);
    passTime(86401);
    LogCapture log;
    KelvoSpecialAdViewController* ad = prepare();
    EXPECT_FALSE(log.contains("Error ")) << log.lines().join("|").toStdString();
    EXPECT_EQ(ad->isAvailable(), c.available);
    EXPECT_EQ(made, c.available ? QStringList{"SelvikTransformation"} : QStringList{});
  }
}

TEST_F(SpecialAdTest, ADamagedDocumentPreparesNothing) {
  addEntries(2);
  server_.serve(FakeMaker::kSpecialAdPath, FakeHttpServer::Response::json("{\"enabled\": true, "));
  LogCapture log;
  KelvoSpecialAdViewController* ad = prepare();
  EXPECT_TRUE(log.contains("(special ad)"));
  EXPECT_FALSE(ad->isAvailable());
  EXPECT_TRUE(made.isEmpty());
}

}  // namespace
