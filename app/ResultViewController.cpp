#include "app/ResultViewController.h"

#include "app/TarvekTransformation.h"
#include "core/engine/ChoicesManager.h"
#include "core/promo/ReviewRequest.h"
#include "core/screens/HousePalette.h"
#include "core/social/FacebookViewController.h"
#include "platform/facebook/FacebookSettings.h"

namespace {
bool unplaced(PointF p) { return p.x == 0.0f && p.y == 0.0f; }
}  // namespace

ResultViewController::ResultViewController(const QString& nibName) : KelvoResultViewController(nibName) {
  setUseFilter(true);
  setFadeSwitch(true);
  setDisplpayFilterMessage(true);
}

void ResultViewController::start(std::shared_ptr<KelvoTransformation> transformation) {
  transformation->setDelegate(this);
  transformation->startTransformation();
}

void ResultViewController::requestReview() {
  ChoicesManager::sharedManager().setShouldAskForReview(ReviewRequest().shouldAskForReview());
}

bool ResultViewController::facebookAvailable() const { return FacebookSettings::isConfigured(); }

std::shared_ptr<ViewController> ResultViewController::facebookScreen(const QString& photoName, const QString& photoType,
                                                                    const Image& unkept) {
  std::shared_ptr<FacebookViewController> posting = FacebookViewController::facebook();
  posting->setUserInfo(photoName);
  posting->setPhotoType(photoType);
  posting->setPicture(unkept);
  posting->setNavigationBarTintColor(HousePalette::barTint());
  return posting;
}

void ResultViewController::doMainTransformation() {
  start(std::make_shared<TarvekTransformation>(ChoicesManager::sharedManager().originalImage()));
}

void ResultViewController::doTransformationWithFilter(int filterId) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  if (filterId == 5 && (unplaced(choices.earLPos()) || unplaced(choices.earRPos()) ||
                        unplaced(choices.eyebrowLPos()) || unplaced(choices.eyebrowRPos()))) {
    goToMarkers({QStringLiteral("ears"), QStringLiteral("eyebrows")});
    return;
  }
  if (filterId == 13) {
    doRavelleWithFilter(13);
    return;
  }
  if (filterId == 9) choices.setEffectVersion(QStringLiteral("mustache1"));
  start(std::make_shared<TarvekTransformation>(choices.originalImage(), filterId));
}

void ResultViewController::doRavelleWithFilter(int option) {
  start(TarvekTransformation::glamourHost(ChoicesManager::sharedManager().originalImage(), option));
}
