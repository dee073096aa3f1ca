#include "app/ScreenMakers.h"

#include "app/EffectRegistry.h"
#include "app/FaceChooserViewController.h"
#include "app/MarksViewController.h"
#include "app/ResultViewController.h"
#include "core/promo/PromotionPieces.h"
#include "core/screens/HousePalette.h"
#include "core/screens/KelvoImagePicker.h"
#include "core/social/FacebookPhotoBrowser.h"
#include "platform/facebook/FacebookSettings.h"

std::shared_ptr<ViewController> ScreenMakers::photoFlowScreen(const QString& className, const QString& nibName) {
  if (className == QLatin1String("MarksViewController")) return std::make_shared<MarksViewController>(nibName);
  if (className == QLatin1String("FaceChooserViewController"))
    return std::make_shared<FaceChooserViewController>(nibName);
  return nullptr;
}

void ScreenMakers::install(ResultScreenMaker makeResult) {
  KelvoImagePicker::setScreenMaker(&ScreenMakers::photoFlowScreen);
  // Without an application id the Facebook source stays hidden.
  if (FacebookSettings::isConfigured()) {
    KelvoImagePicker::setFacebookBrowserMaker([](KelvoImagePicker* picker) -> std::shared_ptr<ViewController> {
      auto browser = std::make_shared<FacebookPhotoBrowser>();
      browser->setDelegate(picker);
      browser->setNavigationBarTintColor(HousePalette::barTint());
      return browser;
    });
  } else {
    KelvoImagePicker::setFacebookBrowserMaker({});
  }

  if (!makeResult) makeResult = [] { return std::make_shared<ResultViewController>(); };
  KelvoMarksViewController::setResultScreenMaker([makeResult](const KelvoMarksViewController::ResultScreenRequest& request) {
    std::shared_ptr<ResultViewController> result = makeResult();
    result->setShouldDoProcess(true);
    result->setShouldDoFilter(request.shouldDoFilter);
    result->setPhotoName(request.photoName);
    return result;
  });
  KelvoResultViewController::setMarkersScreenMaker([](const QStringList& markersType, bool shouldDoFilter) {
    auto marks = std::make_shared<MarksViewController>();
    marks->setMarkersType(markersType);
    marks->setShouldDoFilter(shouldDoFilter);
    return marks;
  });
}

void ScreenMakers::installPromotion() { PromotionPieces::install(&EffectRegistry::create); }
