// The markers screen's pictures: the feature pointers, the loupe masks, overlays
// and bubble, the help banner's face drawings and the screen's two buttons, each
// at 1x and @2x, phone and tablet ("-ipad") where they differ.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace MarkersPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace MarkersPictures
