#include "app/PhotoFlowScreens.h"

#include "app/FaceChooserViewController.h"
#include "app/MarksViewController.h"
#include "core/screens/KelvoImagePicker.h"

std::shared_ptr<ViewController> PhotoFlowScreens::make(const QString& className, const QString& nibName) {
  if (className == QLatin1String("MarksViewController")) return std::make_shared<MarksViewController>(nibName);
  if (className == QLatin1String("FaceChooserViewController"))
    return std::make_shared<FaceChooserViewController>(nibName);
  return nullptr;
}

void PhotoFlowScreens::install() { KelvoImagePicker::setScreenMaker(&PhotoFlowScreens::make); }
