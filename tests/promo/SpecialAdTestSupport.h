// Shared set-up of the special-ad tests: the fake maker's server with a special-ad
// document, a library in a temporary folder, the foreground clock in the user
// defaults, a scripted ad network, and effects made by a recording maker: plain
// transformations of the photo (or, when a test says so, none, or one that gives
// an empty picture), run on the engine's thread as a demonstration's are.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>

#include "FakeMakerServer.h"
#include "PromoTestSupport.h"
#include "ScriptedAdNetwork.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/KelvoTransformation.h"
#include "core/library/LibraryManager.h"
#include "core/promo/KelvoSpecialAdViewController.h"
#include "core/promo/SpecialAdChoice.h"
#include "core/promo/SpecialAdEffects.h"
#include "platform/BackgroundThreads.h"

// A run that ends without a picture.
class EmptyEffect : public KelvoTransformation {
 public:
  using KelvoTransformation::KelvoTransformation;
  Image doImageTransformOnImage(const Image&) override { return Image(); }
};

class SpecialAdTest : public PromoTest {
 protected:
  enum class Effects { Plain, None, Empty };

  void SetUp() override {
    PromoTest::SetUp();
    AdNetwork::setShared(&network_);
    LibraryManager::sharedManager().setFolders(dir_.filePath("docs"), dir_.filePath("caches"));
    SpecialAdEffects::setMaker([this](const QString& name, const Image& photo, const ChoicesSnapshot& session)
                                   -> std::shared_ptr<KelvoTransformation> {
      made.append(name);
      madeSessions.append(session);
      madePhotos.append(photo);
      switch (effects) {
        case Effects::Plain: return std::make_shared<KelvoTransformation>(photo);
        case Effects::Empty: return std::make_shared<EmptyEffect>(photo);
        case Effects::None: break;
      }
      return nullptr;
    });
    // Ten minutes in front since the last special ad, against an interval of 300 s.
    defaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
    maker_.setSpecialAd(FakeMaker::specialAd(allIds()));
    ChoicesManager::sharedManager().reset();
    ChoicesManager& session = ChoicesManager::sharedManager();
    session.setOriginalImage(photo(QColor(200, 150, 120)));
    session.setEyeLPos(PointF(30, 50));
    session.setEyeRPos(PointF(66, 50));
    session.setMouthPos(PointF(48, 95));
    session.setChinPos(PointF(48, 125));
  }
  void TearDown() override {
    waitForDemonstration();
    BackgroundThreads::waitForAll();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ad_.reset();
    window_.reset();
    LibraryManager::sharedManager().waitUntilIdle();
    ChoicesManager::sharedManager().reset();
    KelvoSpecialAdViewController::setRandomSource(nullptr);
    AdNetwork::setShared(nullptr);
    PromoTest::TearDown();
  }

  static Image photo(const QColor& colour, int width = 96, int height = 144) {
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(colour);
    return Image(bitmap);
  }
  static QString idOf(const char* scheme) {
    return ServiceSettings::value(QString::fromLatin1(SpecialAdChoice::kProductIdSetting).arg(scheme));
  }
  static QStringList allIds() {
    QStringList ids;
    for (const char* s : {"ravelle", "selvik", "tarvek", "kaplin", "zorvan", "fenwix"}) ids << idOf(s);
    return ids;
  }
  // Saves `count` entries; the session names the last one.
  QStringList addEntries(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
      names << LibraryManager::sharedManager().saveNewPhotoWithNormal(photo(QColor(40 * i, 90, 160)),
                                                                        photo(QColor(40 * i, 90, 170)));
      EXPECT_FALSE(names.last().isEmpty());
    }
    if (!names.isEmpty()) ChoicesManager::sharedManager().setPhotoName(names.last());
    return names;
  }
  // Until a running demonstration has reported on the main thread.
  static void waitForDemonstration() {
    waitUntil([] { return !KelvoSpecialAdViewController::otherIterationIsRunning(); });
  }
  // A new special ad, waited out until its download and its demonstration are over.
  KelvoSpecialAdViewController* prepare() {
    made.clear();
    ad_ = KelvoSpecialAdViewController::create();
    waitUntil(networkIdle);
    settle();
    waitForDemonstration();
    settle();
    return ad_.get();
  }

  FakeMaker::Server maker_{server_};
  ScriptedAdNetwork network_;
  Effects effects = Effects::Plain;
  QStringList made;
  QList<ChoicesSnapshot> madeSessions;
  QList<Image> madePhotos;
  std::shared_ptr<KelvoSpecialAdViewController> ad_;
};
