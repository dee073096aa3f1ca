// The more-apps pictures: the button's touch highlight ("moreapps-bt-dark") and fold
// shading ("moreapps-bt-shadow", laid on in darken mode: white and transparent
// change nothing), the panel's dark paper ("moreapps-background", "-ipad", stretched below the top line),
// its close button ("moreapps-bt-close") and the plain tile under each product's
// icon ("moreapps-icon-background").
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace PromoPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace PromoPictures
