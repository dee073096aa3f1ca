#include "core/social/FacebookPieces.h"

#include "core/screens/KelvoImagePicker.h"
#include "core/social/FacebookPhotoBrowser.h"
#include "platform/facebook/FacebookSettings.h"

void FacebookPieces::install() {
  if (!FacebookSettings::isConfigured()) {
    KelvoImagePicker::setFacebookBrowserMaker({});
    return;
  }
  KelvoImagePicker::setFacebookBrowserMaker([](KelvoImagePicker* picker) -> std::shared_ptr<ViewController> {
    auto browser = std::make_shared<FacebookPhotoBrowser>();
    browser->setDelegate(picker);
    browser->setNavigationBarTintColor(barTint());
    return browser;
  });
}
